/*
 * Keeps a panel's font in step with the device context and draws a frame that adapts to the
 * panel's size. Font lists belong to the context they were built for, so BuildFont notes it in
 * ListsDC and DeleteFont passes it on when the lists go. RebuildFont joins the two after the
 * window's context has changed. DrawFrame turns the edge indices of FrameQuads into pixels through
 * Edge, so one table serves different sizes.
 */
#include "overlay/panel.h"

#include <GL/gl.h>

#include <limits>

#include "platform/window/window.h"
#include "shell/frame.h"

namespace {

constexpr int32_t FontSize = 8;

// A vertex position is one of four edges, by index: 0, 16, size - 16, size, the
// border's 16 pixels scaled with the display.
struct TFrameQuad {
    int X[4];
    int Y[4];
    float S[4];
    float T[4];
};

// With a border of 16 and a size of 100, indices 0 to 3 give 0, 16, 84 and 100.
float Edge(int index, int32_t size) {
    const int32_t border = Scaled(16);
    switch (index) {
        case 0:
            return 0.0f;
        case 1:
            return static_cast<float>(border);
        case 2:
            return static_cast<float>(size - border);
        default:
            return static_cast<float>(size);
    }
}

// The nine pieces: corners 1:1 from the atlas's 16-pixel border, edges stretched,
// and the centre from a plain grey block of the atlas.
const TFrameQuad FrameQuads[9] = {
    {{0, 0, 1, 1}, {0, 1, 1, 0}, {0, 0, 0.125f, 0.125f}, {0, 0.125f, 0.125f, 0}},
    {{2, 2, 3, 3}, {0, 1, 1, 0}, {0.875f, 0.875f, 1, 1}, {0, 0.125f, 0.125f, 0}},
    {{0, 0, 1, 1}, {2, 3, 3, 2}, {0, 0, 0.125f, 0.125f}, {0.875f, 1, 1, 0.875f}},
    {{2, 2, 3, 3}, {2, 3, 3, 2}, {0.875f, 0.875f, 1, 1}, {0.875f, 1, 1, 0.875f}},
    {{1, 1, 2, 2}, {1, 0, 0, 1}, {0.125f, 0.125f, 0.875f, 0.875f}, {0.125f, 0, 0, 0.125f}},
    {{1, 1, 2, 2}, {3, 2, 2, 3}, {0.125f, 0.125f, 0.875f, 0.875f}, {1, 0.875f, 0.875f, 1}},
    {{0, 0, 1, 1}, {2, 1, 1, 2}, {0, 0, 0.125f, 0.125f}, {0.125f, 0.875f, 0.875f, 0.125f}},
    {{2, 2, 3, 3}, {2, 1, 1, 2}, {0.875f, 0.875f, 1, 1}, {0.125f, 0.875f, 0.875f, 0.125f}},
    {{1, 1, 2, 2}, {2, 1, 1, 2}, {0.125f, 0.125f, 0.25f, 0.25f}, {0.125f, 0.25f, 0.25f, 0.125f}},
};

}  // namespace

TCustomPanel::TCustomPanel() : CursorSource(window::GetCursorPos) { BuildFont(); }

TCustomPanel::~TCustomPanel() { DeleteFont(); }

void TCustomPanel::BuildFont() {
    // Must come before ListsDC is overwritten: DeleteFont needs the context the old lists were
    // built for.
    if (Font.ListBase != 0) DeleteFont();
    ListsDC = DeviceContext;
    CreateGLFont(Font, FontSize, "Verdana", false);
}

void TCustomPanel::DeleteFont() { DeleteGLFont(Font, ListsDC); }

void TCustomPanel::RebuildFont() {
    // Derived panels compare FontDC with DeviceContext before drawing, so setting it here keeps
    // the next frame from rebuilding again.
    FontDC = DeviceContext;
    DeleteFont();
    BuildFont();
}

void TCustomPanel::DrawFrame() const {
    glBegin(GL_QUADS);
    for (const TFrameQuad& quad : FrameQuads) {
        for (int i = 0; i < 4; ++i) {
            glTexCoord2f(quad.S[i], quad.T[i]);
            glVertex2f(Edge(quad.X[i], Width), Edge(quad.Y[i], Height));
        }
    }
    glEnd();
}

TPoint TCustomPanel::ReadCursor() const {
    int x = 0;
    int y = 0;
    // A null source counts as a mouse outside the window.
    if (CursorSource && CursorSource(x, y)) return TPoint{x, y};
    constexpr int32_t Far = std::numeric_limits<int32_t>::min();
    return TPoint{Far, Far};
}
