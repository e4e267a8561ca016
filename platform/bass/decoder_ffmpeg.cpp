#include "platform/bass/decoder_ffmpeg.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/ffmpeg/calls.h"
#include "platform/ffmpeg/ffmpeg.h"

namespace bass {

VELTRA_FFMPEG_CALLS(VELTRA_FFMPEG_USE)

namespace {

// The bytes libavformat reads at a time through our source.
constexpr int IoBufferBytes = 32 * 1024;
// Decoding after a seek starts at least this many frames early, so the decoder's
// overlap and filter state are whole again by the frame asked for.
constexpr int64_t SeekPrerollFrames = 4096;
// A damaged stream gives up after this many undecodable packets in a row.
constexpr int MaxFailuresInARow = 64;
constexpr int MinRate = 1000;
constexpr int MaxRate = 768000;
constexpr int MaxChannels = 64;

int ReadSource(void* opaque, uint8_t* buffer, int size) {
    const int64_t got = static_cast<Source*>(opaque)->Read(buffer, static_cast<size_t>(size));
    if (got == 0) return AVERROR_EOF;
    return got < 0 ? AVERROR(EIO) : static_cast<int>(got);
}

int64_t SeekSource(void* opaque, int64_t offset, int whence) {
    Source* source = static_cast<Source*>(opaque);
    if (whence & AVSEEK_SIZE) return source->Size();
    const int64_t landed = source->Seek(offset, whence & ~AVSEEK_FORCE);
    return landed < 0 ? AVERROR(EINVAL) : landed;
}

struct IoDeleter {
    void operator()(AVIOContext* io) const {
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
};
using IoPtr = std::unique_ptr<AVIOContext, IoDeleter>;
using ffmpeg::CodecContextPtr;
using ffmpeg::ErrorText;
using ffmpeg::FramePtr;
using ffmpeg::InputPtr;
using ffmpeg::PacketPtr;
using ffmpeg::ResamplerPtr;

// libavformat's name for the demuxer of each format we hand it.
const char* DemuxerFor(AudioFormat format) {
    switch (format) {
        case AudioFormat::Mp4:
            return "mov";
        case AudioFormat::Matroska:
            return "matroska";
        case AudioFormat::Asf:
            return "asf";
        case AudioFormat::Ape:
            return "ape";
        case AudioFormat::WavPack:
            return "wv";
        case AudioFormat::Adts:
            return "aac";
        case AudioFormat::OggFlac:
            return "ogg";
        default:
            return nullptr;
    }
}

// Containers whose stated length counts every sample of the track (an index, or a
// total in the header), trimmed by the encoder's delay where they record it.
bool StatesLengthToTheSample(AudioFormat format) {
    return format == AudioFormat::Mp4 || format == AudioFormat::WavPack ||
           format == AudioFormat::Ape || format == AudioFormat::OggFlac;
}

class FfmpegDecoder final : public Decoder {
public:
    explicit FfmpegDecoder(std::unique_ptr<Source> source) : source_(std::move(source)) {}
    ~FfmpegDecoder() override { av_channel_layout_uninit(&convertLayout_); }

    bool Open(AudioFormat format, bool prescan, std::string& reason);

    int Rate() const override { return rate_; }
    int Channels() const override { return channels_; }
    uint64_t Length() const override { return length_; }
    bool LengthIsExact() const override { return exact_; }
    ReadResult Read(float* out, size_t maxFrames) override;
    bool Seek(uint64_t frame) override;

private:
    // The next decoded frame into frame_: 0, AVERROR_EOF at the end, or an error.
    int DecodeNext();
    // The first frame of frame_ counted from the track's start (negative for what the
    // decoder gives before it, such as an encoder's delay); false when unknown.
    bool FrameStart(int64_t& start) const;
    // Converts frame_ into pending_, dropping what lies before discardUntil_ after a seek.
    bool Take();
    bool ConvertFrom(AVFrame& frame);
    // The length in frames, from the packets' time stamps (the prescan); reads to the end.
    uint64_t CountFrames();

    // Freed last: the format context reads through the I/O context until it is closed,
    // and that reads the source.
    std::unique_ptr<Source> source_;
    IoPtr io_;
    InputPtr format_;
    CodecContextPtr codec_;
    PacketPtr packet_;
    FramePtr frame_;
    ResamplerPtr convert_;
    int convertFormat_ = -1;
    int convertRate_ = 0;
    AVChannelLayout convertLayout_{};

    int stream_ = -1;
    AVRational timeBase_{1, 1};
    int rate_ = 0;
    int channels_ = 0;
    uint64_t length_ = 0;
    bool exact_ = false;
    int64_t firstSample_ = 0;  // the first frame's time stamp, in frames

    std::vector<float> pending_;  // converted frames not yet read
    size_t pendingFrames_ = 0;
    size_t pendingRead_ = 0;
    uint64_t position_ = 0;  // the frame the next Read starts with
    bool discarding_ = false;
    uint64_t discardUntil_ = 0;
    bool drained_ = false;  // the demuxer ended and the decoder was told so
};

bool FfmpegDecoder::Open(AudioFormat format, bool prescan, std::string& reason) {
    const char* demuxerName = DemuxerFor(format);
    const AVInputFormat* demuxer = demuxerName ? av_find_input_format(demuxerName) : nullptr;
    reason = "the FFmpeg decoder could not start";
    if (demuxer == nullptr) return false;
    auto* buffer = static_cast<uint8_t*>(av_malloc(IoBufferBytes));
    if (buffer == nullptr) return false;
    io_.reset(avio_alloc_context(buffer, IoBufferBytes, 0, source_.get(), ReadSource, nullptr,
                                 SeekSource));
    if (!io_) {
        av_free(buffer);
        return false;
    }
    AVFormatContext* context = avformat_alloc_context();
    if (context == nullptr) return false;
    context->pb = io_.get();
    const std::string name = FormatName(format);
    int error = avformat_open_input(&context, nullptr, demuxer, nullptr);
    if (error < 0) {
        reason = "a damaged " + name + " file (" + ErrorText(error) + ")";
        return false;  // the context was freed by the failed open
    }
    format_.reset(context);
    if ((error = avformat_find_stream_info(context, nullptr)) < 0) {
        reason = "a damaged " + name + " file (" + ErrorText(error) + ")";
        return false;
    }
    const AVCodec* codec = nullptr;
    stream_ = av_find_best_stream(context, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    reason = "the " + name + " file holds no sound";
    if (stream_ < 0 || codec == nullptr) {
        if (stream_ == AVERROR_DECODER_NOT_FOUND) reason = "a kind of audio that cannot be decoded";
        return false;
    }
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        if (static_cast<int>(i) != stream_) context->streams[i]->discard = AVDISCARD_ALL;
    }
    AVStream* stream = context->streams[stream_];
    timeBase_ = stream->time_base;
    codec_.reset(avcodec_alloc_context3(codec));
    packet_.reset(av_packet_alloc());
    frame_.reset(av_frame_alloc());
    if (!codec_ || !packet_ || !frame_) return false;
    if (avcodec_parameters_to_context(codec_.get(), stream->codecpar) < 0) return false;
    codec_->pkt_timebase = timeBase_;
    codec_->thread_count = 1;  // it runs on the feeder thread, which is one already
    reason = "a kind of audio that cannot be decoded";
    if (avcodec_open2(codec_.get(), codec, nullptr) < 0) return false;
    rate_ = codec_->sample_rate;
    channels_ = codec_->ch_layout.nb_channels;
    reason = "an audio format that cannot be played";
    if (rate_ < MinRate || rate_ > MaxRate || channels_ < 1 || channels_ > MaxChannels) {
        return false;
    }

    // The first frame: proof that the stream decodes, and where its time stamps start.
    reason = "no sound could be decoded from the " + name + " file";
    if (DecodeNext() != 0) return false;
    const int64_t stamp = frame_->best_effort_timestamp;
    firstSample_ = stamp == AV_NOPTS_VALUE ? 0 : av_rescale_q(stamp, timeBase_, {1, rate_});
    if (!Take()) return false;

    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
        length_ = static_cast<uint64_t>(av_rescale_q(stream->duration, timeBase_, {1, rate_}));
        exact_ = StatesLengthToTheSample(format);
    } else if (context->duration != AV_NOPTS_VALUE && context->duration > 0) {
        length_ =
            static_cast<uint64_t>(av_rescale_q(context->duration, AV_TIME_BASE_Q, {1, rate_}));
    }
    if (!exact_ && prescan) {
        length_ = CountFrames();
        if (!Seek(0)) return false;  // back to the start, after counting to the end
    }
    reason = "the " + name + " file holds no sound";
    if (length_ == 0) return false;
    reason.clear();
    return true;
}

int FfmpegDecoder::DecodeNext() {
    int failures = 0;
    for (;;) {
        int result = avcodec_receive_frame(codec_.get(), frame_.get());
        if (result == 0 || result == AVERROR_EOF) return result;
        if (result != AVERROR(EAGAIN)) {
            // A damaged frame: the decoder goes on with the next packet.
            if (++failures >= MaxFailuresInARow) return result;
            continue;
        }
        if (drained_) return AVERROR_EOF;
        result = av_read_frame(format_.get(), packet_.get());
        if (result < 0) {
            // The end, or the file can no longer be read: what the decoder holds comes out.
            avcodec_send_packet(codec_.get(), nullptr);
            drained_ = true;
            continue;
        }
        if (packet_->stream_index == stream_) {
            result = avcodec_send_packet(codec_.get(), packet_.get());
            if (result < 0 && result != AVERROR(EAGAIN) && ++failures >= MaxFailuresInARow) {
                av_packet_unref(packet_.get());
                return result;
            }
        }
        av_packet_unref(packet_.get());
    }
}

bool FfmpegDecoder::FrameStart(int64_t& start) const {
    const int64_t stamp = frame_->best_effort_timestamp;
    if (stamp == AV_NOPTS_VALUE) return false;
    start = av_rescale_q(stamp, timeBase_, {1, rate_}) - firstSample_;
    return true;
}

bool FfmpegDecoder::ConvertFrom(AVFrame& frame) {
    const bool sameInput = convert_ && frame.format == convertFormat_ &&
                           frame.sample_rate == convertRate_ &&
                           av_channel_layout_compare(&frame.ch_layout, &convertLayout_) == 0;
    if (!sameInput) {
        AVChannelLayout outLayout{};
        av_channel_layout_default(&outLayout, channels_);
        SwrContext* made = nullptr;
        const int error = swr_alloc_set_opts2(
            &made, &outLayout, AV_SAMPLE_FMT_FLT, rate_, &frame.ch_layout,
            static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0, nullptr);
        av_channel_layout_uninit(&outLayout);
        convert_.reset(made);
        if (error < 0 || swr_init(made) < 0) {
            convert_.reset();
            return false;
        }
        convertFormat_ = frame.format;
        convertRate_ = frame.sample_rate;
        av_channel_layout_uninit(&convertLayout_);
        if (av_channel_layout_copy(&convertLayout_, &frame.ch_layout) < 0) return false;
    }
    const int room = swr_get_out_samples(convert_.get(), frame.nb_samples);
    if (room < 0) return false;
    pending_.resize(static_cast<size_t>(room) * static_cast<size_t>(channels_));
    auto* out = reinterpret_cast<uint8_t*>(pending_.data());
    const int made =
        swr_convert(convert_.get(), &out, room, const_cast<const uint8_t**>(frame.extended_data),
                    frame.nb_samples);
    if (made < 0) return false;
    pendingFrames_ = static_cast<size_t>(made);
    pendingRead_ = 0;
    return true;
}

bool FfmpegDecoder::Take() {
    if (!ConvertFrom(*frame_)) return false;
    if (discarding_) {
        // After a seek: the frame asked for is in this block or a later one.
        int64_t first = static_cast<int64_t>(discardUntil_);
        FrameStart(first);
        const int64_t ahead = static_cast<int64_t>(discardUntil_) - first;
        if (ahead >= static_cast<int64_t>(pendingFrames_)) {
            pendingRead_ = pendingFrames_;
            return true;
        }
        if (ahead > 0) pendingRead_ = static_cast<size_t>(ahead);
        discarding_ = false;
    }
    return true;
}

ReadResult FfmpegDecoder::Read(float* out, size_t maxFrames) {
    ReadResult read;
    const size_t channels = static_cast<size_t>(channels_);
    while (read.frames < maxFrames) {
        // The length the caller was told is never run past.
        if (position_ >= length_) {
            read.status = ReadStatus::End;
            break;
        }
        if (pendingRead_ < pendingFrames_ && !discarding_) {
            const size_t count = static_cast<size_t>(std::min<uint64_t>(
                {maxFrames - read.frames, pendingFrames_ - pendingRead_, length_ - position_}));
            std::copy_n(pending_.data() + pendingRead_ * channels, count * channels,
                        out + read.frames * channels);
            read.frames += count;
            pendingRead_ += count;
            position_ += count;
            continue;
        }
        const int result = DecodeNext();
        if (result == 0 && Take()) continue;
        read.status = result == AVERROR_EOF ? ReadStatus::End : ReadStatus::Error;
        break;
    }
    if (read.frames > 0) read.status = ReadStatus::Ok;
    return read;
}

bool FfmpegDecoder::Seek(uint64_t frame) {
    if (frame > length_) return false;
    const AVStream* stream = format_->streams[stream_];
    int64_t preroll = std::max<int64_t>(SeekPrerollFrames, stream->codecpar->seek_preroll);
    const int64_t target = static_cast<int64_t>(frame);
    for (;;) {
        // From before the start too: a codec's first frames are preroll for the ones after.
        const int64_t from = target - preroll;
        const int64_t stamp = av_rescale_q(from + firstSample_, {1, rate_}, timeBase_);
        // Some demuxers refuse a time before their first packet: that packet it is.
        const int64_t first = av_rescale_q(firstSample_, {1, rate_}, timeBase_);
        if (av_seek_frame(format_.get(), stream_, stamp, AVSEEK_FLAG_BACKWARD) < 0 &&
            (from >= 0 || av_seek_frame(format_.get(), stream_, first, AVSEEK_FLAG_BACKWARD) < 0)) {
            return false;
        }
        avcodec_flush_buffers(codec_.get());
        drained_ = false;
        pendingFrames_ = pendingRead_ = 0;
        position_ = frame;
        discardUntil_ = frame;
        discarding_ = true;
        const int result = DecodeNext();
        if (result == AVERROR_EOF) return true;  // nothing more: the next read ends
        if (result < 0) return false;
        // A demuxer that lands past the frame asked for is asked again from further back.
        int64_t start = from;
        FrameStart(start);
        if (start <= target || from < -preroll / 2) return Take();
        preroll *= 4;
    }
}

uint64_t FfmpegDecoder::CountFrames() {
    // Time stamps and durations of every packet, read without decoding (the end of the
    // last one is the length); the first frame already decoded is where it starts.
    int64_t end = 0;
    while (av_read_frame(format_.get(), packet_.get()) >= 0) {
        if (packet_->stream_index == stream_ && packet_->pts != AV_NOPTS_VALUE) {
            end = std::max(end, packet_->pts + packet_->duration);
        }
        av_packet_unref(packet_.get());
    }
    const int64_t frames = av_rescale_q(end, timeBase_, {1, rate_}) - firstSample_;
    return frames > 0 ? static_cast<uint64_t>(frames) : 0;
}

}  // namespace

bool FfmpegTakes(AudioFormat format) { return DemuxerFor(format) != nullptr; }

std::unique_ptr<Decoder> OpenFfmpeg(std::unique_ptr<Source> source, AudioFormat format,
                                    bool prescan, std::string& reason) {
    if (!ffmpeg::Load(reason)) return nullptr;
    source->Seek(0, SEEK_SET);
    auto decoder = std::make_unique<FfmpegDecoder>(std::move(source));
    if (!decoder->Open(format, prescan, reason)) return nullptr;
    return decoder;
}

}  // namespace bass
