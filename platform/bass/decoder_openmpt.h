// Tracker modules (mo3 xm mod s3m it mtm umx...) rendered with libopenmpt at a fixed
// rate in stereo with linear interpolation.
#pragma once

#include <memory>
#include <string>

#include "platform/bass/decoder.h"
#include "platform/bass/source.h"

namespace bass {

struct ModuleOptions {
    int rate = 44100;
    bool ramps = true;         // soften volume changes (no clicks)
    bool resetOnSeek = false;  // stop every note when the position moves
};

// A decoder for source (which its header probe took for a module, see sniff.h), or
// nothing when libopenmpt cannot load it; reason then says why.
std::unique_ptr<Decoder> OpenOpenmpt(Source& source, const ModuleOptions& options,
                                     std::string& reason);

}  // namespace bass
