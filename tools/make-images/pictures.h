// The five pictures of the program, drawn at their final sizes.
#pragma once

#include "raster.h"

namespace pictures {

raster::Image StarSprite();        // 32 x 32, soft four-pointed sparkle on black
raster::Image PanelAtlas();        // 128 x 128, frame, HELP header, footer box, bars, panel grey
raster::Image TransportButtons();  // 192 x 192, play/pause/stop by normal/hover/active
raster::Image SpeakerIcons();      // 128 x 32, on, on lit, muted, muted lit
raster::Image VolumeFill();        // 96 x 96, striped level half and plain background half

}  // namespace pictures
