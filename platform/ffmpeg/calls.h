// FFmpeg's calls, through pointers found when its libraries are first needed. Linked in,
// libavcodec and the hundred libraries it pulls along cost every start some 45 ms of
// loading and relocating, before the first sound, though an mp3 or a module never needs
// them; they are opened only for a format that FFmpeg decodes, a Matroska file's tags or
// a film.
//
// A file that calls FFmpeg includes this header (not FFmpeg's) and writes
// VELTRA_FFMPEG_CALLS(VELTRA_FFMPEG_USE) inside its namespace: each call then goes through
// its pointer under FFmpeg's own name. ffmpeg::Load must have succeeded first.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <string>

// Every FFmpeg call the player makes.
#define VELTRA_FFMPEG_CALLS(X)         \
    X(av_audio_fifo_alloc)             \
    X(av_audio_fifo_free)              \
    X(av_audio_fifo_read)              \
    X(av_audio_fifo_size)              \
    X(av_audio_fifo_write)             \
    X(av_channel_layout_compare)       \
    X(av_channel_layout_copy)          \
    X(av_channel_layout_default)       \
    X(av_channel_layout_uninit)        \
    X(av_dict_free)                    \
    X(av_dict_get)                     \
    X(av_dict_set)                     \
    X(av_dict_set_int)                 \
    X(av_find_best_stream)             \
    X(av_find_input_format)            \
    X(av_frame_alloc)                  \
    X(av_frame_free)                   \
    X(av_frame_get_buffer)             \
    X(av_frame_make_writable)          \
    X(av_free)                         \
    X(av_freep)                        \
    X(av_interleaved_write_frame)      \
    X(av_log_set_level)                \
    X(av_malloc)                       \
    X(av_opt_set_int)                  \
    X(av_packet_alloc)                 \
    X(av_packet_free)                  \
    X(av_packet_rescale_ts)            \
    X(av_packet_unref)                 \
    X(av_read_frame)                   \
    X(av_rescale_q)                    \
    X(av_seek_frame)                   \
    X(av_strerror)                     \
    X(av_write_trailer)                \
    X(avcodec_alloc_context3)          \
    X(avcodec_find_encoder_by_name)    \
    X(avcodec_flush_buffers)           \
    X(avcodec_free_context)            \
    X(avcodec_open2)                   \
    X(avcodec_parameters_from_context) \
    X(avcodec_parameters_to_context)   \
    X(avcodec_receive_frame)           \
    X(avcodec_receive_packet)          \
    X(avcodec_send_frame)              \
    X(avcodec_send_packet)             \
    X(avformat_alloc_context)          \
    X(avformat_alloc_output_context2)  \
    X(avformat_close_input)            \
    X(avformat_find_stream_info)       \
    X(avformat_free_context)           \
    X(avformat_new_stream)             \
    X(avformat_open_input)             \
    X(avformat_write_header)           \
    X(avio_alloc_context)              \
    X(avio_closep)                     \
    X(avio_context_free)               \
    X(avio_open)                       \
    X(swr_alloc_set_opts2)             \
    X(swr_convert)                     \
    X(swr_free)                        \
    X(swr_get_out_samples)             \
    X(swr_init)                        \
    X(sws_alloc_context)               \
    X(sws_freeContext)                 \
    X(sws_getCoefficients)             \
    X(sws_init_context)                \
    X(sws_scale_frame)                 \
    X(sws_setColorspaceDetails)

namespace ffmpeg::calls {
#define VELTRA_FFMPEG_DECLARE(name) extern decltype(&::name) name;
VELTRA_FFMPEG_CALLS(VELTRA_FFMPEG_DECLARE)
#undef VELTRA_FFMPEG_DECLARE
}  // namespace ffmpeg::calls

// Inside a namespace: its code calls name through the pointer, not the library's symbol.
#define VELTRA_FFMPEG_USE(name) using ::ffmpeg::calls::name;

namespace ffmpeg {

// Opens FFmpeg's libraries and finds every call, once for the process, and keeps
// FFmpeg's own log lines off standard error (they name no file and repeat what the
// callers' reasons say). False, with the reason, when a library or a call is missing;
// every later call gives the same answer.
bool Load(std::string& reason);

}  // namespace ffmpeg
