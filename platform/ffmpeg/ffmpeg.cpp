#include "platform/ffmpeg/ffmpeg.h"

#include <dlfcn.h>

#include <mutex>

#include "platform/ffmpeg/calls.h"

namespace ffmpeg {

namespace calls {
#define VELTRA_FFMPEG_DEFINE(name) decltype(&::name) name = nullptr;
VELTRA_FFMPEG_CALLS(VELTRA_FFMPEG_DEFINE)
#undef VELTRA_FFMPEG_DEFINE
}  // namespace calls

VELTRA_FFMPEG_CALLS(VELTRA_FFMPEG_USE)

namespace {

#define VELTRA_SONAME(library, major) "lib" #library ".so." AV_STRINGIFY(major)
// The versions the player was built against: another major version has other layouts.
const char* const Libraries[] = {
    VELTRA_SONAME(avutil, LIBAVUTIL_VERSION_MAJOR),
    VELTRA_SONAME(swresample, LIBSWRESAMPLE_VERSION_MAJOR),
    VELTRA_SONAME(swscale, LIBSWSCALE_VERSION_MAJOR),
    VELTRA_SONAME(avcodec, LIBAVCODEC_VERSION_MAJOR),
    VELTRA_SONAME(avformat, LIBAVFORMAT_VERSION_MAJOR),
};
#undef VELTRA_SONAME

// The call's address in any of the opened libraries; null when none has it.
void* Find(void* const* handles, const char* name) {
    for (size_t i = 0; i < std::size(Libraries); ++i) {
        if (void* address = dlsym(handles[i], name)) return address;
    }
    return nullptr;
}

// Empty when every library opened and every call was found.
std::string OpenLibraries() {
    void* handles[std::size(Libraries)] = {};
    for (size_t i = 0; i < std::size(Libraries); ++i) {
        // Kept open for the process: the calls stay valid to its end.
        handles[i] = dlopen(Libraries[i], RTLD_NOW | RTLD_LOCAL);
        if (!handles[i]) return std::string("FFmpeg's libraries could not be opened: ") + dlerror();
    }
    std::string missing;
#define VELTRA_FFMPEG_FIND(name)                                                 \
    calls::name = reinterpret_cast<decltype(calls::name)>(Find(handles, #name)); \
    if (!calls::name && missing.empty()) missing = #name;
    VELTRA_FFMPEG_CALLS(VELTRA_FFMPEG_FIND)
#undef VELTRA_FFMPEG_FIND
    if (!missing.empty()) return "FFmpeg's libraries lack " + missing;
    av_log_set_level(AV_LOG_QUIET);
    return {};
}

}  // namespace

bool Load(std::string& reason) {
    static std::once_flag once;
    static std::string failure;
    std::call_once(once, [] { failure = OpenLibraries(); });
    if (!failure.empty()) reason = failure;
    return failure.empty();
}

void CodecContextDeleter::operator()(AVCodecContext* context) const {
    avcodec_free_context(&context);
}

void InputDeleter::operator()(AVFormatContext* input) const { avformat_close_input(&input); }

void FrameDeleter::operator()(AVFrame* frame) const { av_frame_free(&frame); }

void PacketDeleter::operator()(AVPacket* packet) const { av_packet_free(&packet); }

void ResamplerDeleter::operator()(SwrContext* resampler) const { swr_free(&resampler); }

std::string ErrorText(int error) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    if (av_strerror) av_strerror(error, text, sizeof text);
    return text;
}

}  // namespace ffmpeg
