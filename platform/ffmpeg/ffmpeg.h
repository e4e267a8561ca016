// What every user of FFmpeg here shares: owners of its objects and its error codes as
// text. Its calls are in platform/ffmpeg/calls.h.
#pragma once

#include <memory>
#include <string>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;

namespace ffmpeg {

struct CodecContextDeleter {
    void operator()(AVCodecContext* context) const;
};
struct InputDeleter {
    void operator()(AVFormatContext* input) const;  // a demuxer opened by avformat_open_input
};
struct FrameDeleter {
    void operator()(AVFrame* frame) const;
};
struct PacketDeleter {
    void operator()(AVPacket* packet) const;
};
struct ResamplerDeleter {
    void operator()(SwrContext* resampler) const;
};
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using InputPtr = std::unique_ptr<AVFormatContext, InputDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;
using ResamplerPtr = std::unique_ptr<SwrContext, ResamplerDeleter>;

// An AVERROR code in FFmpeg's words ("Invalid data found when processing input").
std::string ErrorText(int error);

}  // namespace ffmpeg
