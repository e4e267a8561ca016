// WAVE, AIFF and Ogg streams decoded with libsndfile.
#pragma once

#include <memory>

#include "platform/bass/decoder.h"
#include "platform/bass/source.h"

namespace bass {

// A decoder for source, or nothing when libsndfile does not read it as one of our
// stream formats. The source comes back untouched in that case, for the next try.
std::unique_ptr<Decoder> OpenSndfile(std::unique_ptr<Source>& source);

}  // namespace bass
