// The free-standing overlay texts: the frame rate at the top right, a blinking
// clock at the bottom right and a ticker that fades the help-text lines in and out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "overlay/glfont.h"
#include "platform/window/handles.h"
#include "utils/clock.h"

// The help-text lines, centred to the longest one, and the ticker's state.
struct TMsgDesc {
    uint8_t State = 0;    // 0 first wait, 1 fade in and hold, 2 fade out and pause
    int32_t Counter = 0;  // frames counted in the current phase
    float Alpha = 0.0f;   // opacity of the ticker text
    int32_t Index = 0;    // the line on show
    std::vector<std::string> Lines;
};

extern TMsgDesc MsgDesc;

constexpr int HelpTextResource = 8192;

// The text's lines: CR LF, a lone CR and a lone LF each end one line; LF CR ends
// two; a NUL byte ends the text; a final line end gives no empty last line.
std::vector<std::string> SplitLines(const uint8_t* data, size_t size);

// Pads every line with spaces on both sides to the longest line's length and
// returns that length (0 with no lines).
int32_t CentreLines(std::vector<std::string>& lines);

// One frame of the ticker: 500 dark frames at first, then for each line a fade in
// by 0.01 a frame, 200 frames held, a fade out and 400 dark frames.
void StepTicker(TMsgDesc& desc);

// "hh:mm:ss", with middle dots (byte 0xB7) for the colons in odd seconds.
std::string ClockText(const TLocalTime& time);

class TDrawMsg {
public:
    TDrawMsg();
    virtual ~TDrawMsg();
    TDrawMsg(const TDrawMsg&) = delete;
    TDrawMsg& operator=(const TDrawMsg&) = delete;

    void CreateFonts();
    void DeleteFonts();
    void Draw();
    void DrawMessages();
    void DrawFPS();
    void DrawTime();
    bool LoadMessages();
    // Where the frame rate's text begins at its widest (five digits), so that text
    // beside it stays clear of it; the window's width while the rate is not shown.
    int32_t FrameRateLeft() const;

    TGLFont MsgFont;   // "Verdana", ViewWidth div 100 points: the ticker
    TGLFont InfoFont;  // bold "Lucida Console", ViewWidth div 66 points: frame rate and clock
    bool HasMessages = false;
    bool ShowFPS = false;
    bool ShowTime = false;
    int32_t ViewWidth = 0;
    int32_t ViewHeight = 0;
    int32_t MaxLineLength = 0;

    // Where the clock reads the time; tests set a fixed one.
    TLocalTime (*LocalTime)() = GetLocalTime;

private:
    HDC FontsDC = 0;  // the device context whose rendering context holds the lists
};
