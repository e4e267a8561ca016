// WAVE, AIFF, FLAC and Ogg Vorbis and Opus streams decoded with libsndfile.
#pragma once

#include <memory>
#include <string>

#include "platform/bass/decoder.h"
#include "platform/bass/sniff.h"
#include "platform/bass/source.h"

namespace bass {

// A decoder for source, whose bytes were found to be of format; nothing, with reason
// set, when libsndfile cannot read it as that.
std::unique_ptr<Decoder> OpenSndfile(std::unique_ptr<Source> source, AudioFormat format,
                                     std::string& reason);

}  // namespace bass
