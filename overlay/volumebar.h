// The volume meter that pops up above the navigation panel's speaker button: a
// framed strip filled from the bottom by the music volume, with the percentage
// beside it; opaque while hovered or dragged, fading out some frames after.
#pragma once

#include <cstdint>

#include "overlay/panel.h"
#include "utils/rect.h"

class TPanelNavigate;

class TVolumeBar : public TCustomPanel {
public:
    TVolumeBar();

    // Called by the navigation panel inside its 2D pass, with the origin at the
    // bar's top-left corner, texturing and blending on and the colour white.
    void Draw();

    TPanelNavigate* Navigate = nullptr;  // the owner, not owned
    float Alpha = 0.0f;
    TPoint Cursor;
    int32_t Counter = 0;  // frames since the bar was last brought up, hovered or dragged
    TRect BoundsRect;     // set when the bar is brought up; kept after it hides
    bool Visible = false;
};

extern bool VolumeDragging;  // the left button went down on the volume bar

constexpr int32_t VolumeFadeDelay = 100;  // frames drawn opaque before the fade starts
// The bar's size in pixels of a 96-dpi screen.
constexpr int32_t VolumeBarWidth = 32;
constexpr int32_t VolumeBarHeight = 106;
