// MPEG audio layer I, II and III streams decoded with libmpg123. With prescan the
// whole stream is scanned first, so the length is exact and seeking lands on the
// sample.
#pragma once

#include <memory>
#include <string>

#include "platform/bass/decoder.h"
#include "platform/bass/source.h"

namespace bass {

// A decoder for source, or nothing when it holds no MPEG audio; reason then says why.
std::unique_ptr<Decoder> OpenMpg123(std::unique_ptr<Source> source, bool prescan,
                                    std::string& reason);

}  // namespace bass
