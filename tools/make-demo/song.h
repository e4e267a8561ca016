// The demo tune itself: a 125 BPM A-minor house loop (kick, clap, hi-hats, bass, pad,
// arpeggio and lead) arranged as an XM module with synthesised instruments.
#pragma once

#include "xm.h"

namespace song {

xm::Module DemoTune();

}  // namespace song
