// Any bytes judged for their audio format, and whatever is recognised opened by the
// decoder for it and read, sought to the middle and read again: never a crash, a hang
// or a leak, never a frame past the length the decoder told, and a recognised MPEG or
// ADTS stream always starts inside the bytes.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "fuzz/decoder_reads.h"
#include "platform/bass/decoders.h"
#include "platform/bass/sniff.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::unique_ptr<bass::Source> source = bass::Source::FromMemory(data, size);
    const bass::Sniffed sniffed = bass::SniffAudio(*source);
    if (sniffed.Offset > size) abort();
    if (sniffed.Format == bass::AudioFormat::Unknown ||
        sniffed.Format == bass::AudioFormat::Module) {
        return 0;
    }
    std::string reason;
    std::unique_ptr<bass::Decoder> decoder =
        bass::OpenStreamDecoder(sniffed, std::move(source), true, reason);
    if (!decoder) {
        if (reason.empty()) abort();  // a refusal always says why
        return 0;
    }
    if (decoder->Rate() <= 0 || decoder->Channels() < 1 || decoder->Length() == 0) abort();
    ReadSome(*decoder, 0, 8192);
    const uint64_t middle = decoder->Length() / 2;
    if (decoder->Seek(middle)) ReadSome(*decoder, middle, 4096);
    if (decoder->Seek(decoder->Length())) ReadSome(*decoder, decoder->Length(), 1);
    return 0;
}
