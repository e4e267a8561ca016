// The title of the track that starts, at the top left: its title in a larger bold
// face, then its artist and album where known; it fades in, stands a few seconds and
// fades out. The short notes of the player's own toggles ("Shuffle: on") show in the
// same place and style. Nothing is drawn, and no GL call made, while nothing shows.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "overlay/glfont.h"
#include "platform/window/handles.h"

// Frames, as every animation of the overlay counts them: about 5 s and 2 s at 60 frames
// a second.
constexpr int32_t TitleStandFrames = 300;
constexpr int32_t NoteStandFrames = 120;
// Opacity gained or lost a frame: a fade takes 25 frames.
constexpr float TitleFadeStep = 0.04f;

// The fade's state.
struct TTitleDesc {
    uint8_t State = 0;        // 0 hidden, 1 fading in, 2 standing, 3 fading out
    int32_t Counter = 0;      // frames stood so far
    float Alpha = 0.0f;       // opacity of the text
    int32_t StandFrames = 0;  // frames to stand once fully in
};

// Starts showing: from the opacity it has, so a new text over one still showing does
// not flash dark first.
void StartTitle(TTitleDesc& desc, int32_t standFrames);
// One frame: fade in by TitleFadeStep a frame, stand StandFrames frames, fade out,
// then hidden.
void StepTitle(TTitleDesc& desc);

// The text cut at its end, with an ellipsis (byte 0x85), so that measure gives at most
// width pixels; unchanged when it fits, empty when not even the ellipsis does.
std::string FitText(const std::string& text, int32_t width,
                    const std::function<int32_t(const std::string&)>& measure);

class TTitleMsg {
public:
    TTitleMsg();
    virtual ~TTitleMsg();
    TTitleMsg(const TTitleMsg&) = delete;
    TTitleMsg& operator=(const TTitleMsg&) = delete;

    // Shows the lines (UTF-8; empty ones are left out), the first in the title face,
    // for standFrames frames after the fade in.
    void Show(const std::vector<std::string>& lines, int32_t standFrames);
    // Hides at once (the title is turned off).
    void Hide();
    bool Showing() const { return Desc.State != 0; }

    // Once a frame, after the scene; no text reaches right of rightLimit (pixels from
    // the left), where the frame rate stands.
    void Draw(int32_t rightLimit);

    TGLFont TitleFont;  // bold "Verdana", ViewWidth div 66 points
    TGLFont LineFont;   // "Verdana", ViewWidth div 100 points, as the ticker's
    TTitleDesc Desc;
    std::vector<std::string> Lines;  // Windows-1252, as the fonts draw them
    int32_t ViewWidth = 0;
    int32_t ViewHeight = 0;

private:
    void CreateFonts();
    void DeleteFonts();
    // The lines cut to the room there is, made again only when the room or the text
    // changed, so a frame allocates nothing.
    void FitLines(int32_t rightLimit);

    HDC FontsDC = 0;  // the device context whose rendering context holds the lists
    std::vector<std::string> Fitted;
    int32_t FittedLimit = -1;
};
