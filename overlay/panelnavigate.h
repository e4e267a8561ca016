// The transport bar at the bottom centre of the window: play, pause and stop
// buttons, the position bar with the play time, and the speaker button that
// brings up the volume bar. It slides away when unused and back when the mouse
// comes near; the mouse handlers act on the rectangles it lays out.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "audio/music.h"
#include "overlay/panel.h"
#include "overlay/volumebar.h"
#include "utils/rect.h"

enum TShowState : uint8_t { ssHiding = 0, ssHidden = 1, ssShowing = 2, ssShown = 3 };

constexpr int32_t AutoHideDelay = 500;  // frames shown without the mouse before hiding

// Row of the transport button texture: 0 active, 1 hovered, 2 normal.
int ButtonLook(TPlayState state, TPlayState own, bool hovered);
// Icon of the speaker texture: 0 speaker, 1 highlighted, 2 crossed out, 3 both.
int SpeakerIcon(bool hovered, bool muted);

// What the position bar shows for a position and a length in whole seconds.
struct TPositionDisplay {
    std::string Text;       // "mm:ss / mm:ss (pp%)"
    float Fraction = 0.0f;  // of the bar filled, 0 when the length is 0
};
TPositionDisplay PositionDisplay(int64_t position, int64_t length, TPlayState state,
                                 bool enableSound);

class TPanelNavigate : public TCustomPanel {
public:
    TPanelNavigate();
    ~TPanelNavigate() override;

    // The panel's rectangle and its controls' from Left, Top, Width and Height.
    void UpdateLayout();
    // The modelview at the rectangle's top-left corner, moved down by SlideOffset.
    void TranslateTo(const TRect& r) const;
    void Draw();
    void DrawButtons();
    void DrawPosition();

    TPoint Cursor;
    std::unique_ptr<TVolumeBar> VolumeBar;
    int32_t Counter = 0;      // frames in the current hide state
    int32_t SlideOffset = 0;  // pixels the panel is drawn below its place
    TRect BoundsRect;
    TRect PlayRect;
    TRect PauseRect;
    TRect StopRect;
    TRect PositionRect;
    TRect SpeakerRect;
    TShowState ShowState = ssHiding;

    // Where the position bar reads the music; the playing music unless a test sets its own.
    int64_t (*PositionSource)() = nullptr;
    int64_t (*LengthSource)() = nullptr;

private:
    // The hover rule and one step of the hide states.
    void AdvanceShowState();
};
