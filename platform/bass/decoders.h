// Which decoder reads a stream: the one for the format its bytes were found to be
// (sniff.h). MPEG audio goes to libmpg123, WAVE, AIFF, FLAC and Ogg Vorbis and Opus to
// libsndfile, the other containers to FFmpeg.
#pragma once

#include <memory>
#include <string>

#include "platform/bass/decoder.h"
#include "platform/bass/sniff.h"
#include "platform/bass/source.h"

namespace bass {

// Said of bytes that no decoder recognises as its own.
inline constexpr const char* NotAudio = "not a recognised audio format";

// The stream decoder for sniffed, reading source from where the audio begins; nothing,
// with reason set, when that decoder cannot read it (or sniffed is no stream format).
std::unique_ptr<Decoder> OpenStreamDecoder(const Sniffed& sniffed, std::unique_ptr<Source> source,
                                           bool prescan, std::string& reason);

}  // namespace bass
