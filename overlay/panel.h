// The base of the overlay panels: position and size in window pixels, a small text
// font that follows re-creations of the window, and a nine-piece textured frame.
#pragma once

#include <cstdint>

#include "overlay/glfont.h"
#include "platform/window/handles.h"

struct TPoint {
    int32_t X = 0;
    int32_t Y = 0;
};

// Gives the mouse in client coordinates; false when it is not over the window.
using TCursorSource = bool (*)(int& x, int& y);

class TCustomPanel {
public:
    TCustomPanel();
    virtual ~TCustomPanel();
    TCustomPanel(const TCustomPanel&) = delete;
    TCustomPanel& operator=(const TCustomPanel&) = delete;

    void BuildFont();
    void DeleteFont();
    void RebuildFont();
    // The frame of Width x Height pixels with its top-left corner at the origin of
    // the modelview matrix, from the bound panel atlas, in the caller's colour.
    void DrawFrame() const;

    TGLFont Font;    // "Verdana", 8 points, normal weight
    HDC FontDC = 0;  // the device context Font was last rebuilt for
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Width = 0;
    int32_t Height = 0;

    // Where the panel reads the mouse; the window's cursor unless a test sets its own.
    TCursorSource CursorSource = nullptr;

protected:
    // The mouse in client coordinates, or a point far outside every rectangle
    // when it is not over the window.
    TPoint ReadCursor() const;

private:
    HDC ListsDC = 0;  // the device context whose rendering context holds Font's lists
};
