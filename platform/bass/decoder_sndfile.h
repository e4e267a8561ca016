// WAVE, AIFF and Ogg streams decoded with libsndfile.
#pragma once

#include <memory>
#include <string>

#include "platform/bass/decoder.h"
#include "platform/bass/source.h"

namespace bass {

// A decoder for source, or nothing when libsndfile does not read it as one of our
// stream formats. The source comes back untouched in that case, for the next try, and
// reason says why; it is left empty when the data is of no format libsndfile knows.
std::unique_ptr<Decoder> OpenSndfile(std::unique_ptr<Source>& source, std::string& reason);

// The containers we play as streams (a libsndfile SF_FORMAT_* value). MPEG is left to
// libmpg123 (exact prescan), and the many other formats libsndfile knows are not music
// files of ours.
bool IsStreamFormat(int format);

}  // namespace bass
