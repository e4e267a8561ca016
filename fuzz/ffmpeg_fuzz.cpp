// Any bytes handed to the FFmpeg decoder as one of its formats (the first byte picks
// which, so the fuzzer reaches every demuxer without first finding its signature),
// read, sought and read again: never a crash, a hang or a leak, and never a frame past
// the length the decoder told.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "fuzz/decoder_reads.h"
#include "platform/bass/decoder_ffmpeg.h"

namespace {

const bass::AudioFormat Formats[] = {
    bass::AudioFormat::Mp4,     bass::AudioFormat::Matroska, bass::AudioFormat::Asf,
    bass::AudioFormat::Ape,     bass::AudioFormat::WavPack,  bass::AudioFormat::Adts,
    bass::AudioFormat::OggFlac,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const bass::AudioFormat format = Formats[data[0] % (sizeof Formats / sizeof Formats[0])];
    std::string reason;
    std::unique_ptr<bass::Decoder> decoder = bass::OpenFfmpeg(
        bass::Source::FromMemory(data + 1, size - 1), format, data[0] & 0x80, reason);
    if (!decoder) {
        if (reason.empty()) abort();
        return 0;
    }
    ReadSome(*decoder, 0, 8192);
    const uint64_t middle = decoder->Length() / 3;
    if (decoder->Seek(middle)) ReadSome(*decoder, middle, 4096);
    return 0;
}
