// A real GL window for the overlay tests, with the shared globals set as the
// program sets them, stand-in textures in known colours, a cursor the test
// places, and pixel helpers in client coordinates (origin top-left, y down).
#pragma once

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "audio/music.h"
#include "audio/speaker.h"
#include "overlay/volumebar.h"
#include "resources/textures.h"
#include "settings/commons.h"
#include "shell/frame.h"
#include "support/gl_context.h"

struct TestCursor {
    static inline bool Over = false;
    static inline int X = 0;
    static inline int Y = 0;
    static bool Read(int& x, int& y) {
        x = X;
        y = Y;
        return Over;
    }
    static void Place(int x, int y) {
        Over = true;
        X = x;
        Y = y;
    }
    static void Away() { Over = false; }
};

using Rgb = std::array<uint8_t, 3>;

// Client pixels with the origin at the top-left corner.
class Picture {
public:
    Picture(const GLTestContext& context)
        : Width(context.Width), Height(context.Height), Pixels(context.ReadPixels()) {}
    Rgb At(int x, int y) const {
        const size_t i = (static_cast<size_t>(Height - 1 - y) * Width + x) * 3;
        return {Pixels[i], Pixels[i + 1], Pixels[i + 2]};
    }
    bool Lit(int x, int y) const {
        Rgb p = At(x, y);
        return p[0] + p[1] + p[2] > 0;
    }
    struct Box {
        int Left = std::numeric_limits<int>::max();
        int Top = std::numeric_limits<int>::max();
        int Right = -1;   // last lit column
        int Bottom = -1;  // last lit row
        int Count = 0;
    };
    // Bounding box of the lit pixels inside [x0, x1) x [y0, y1).
    Box LitBox(int x0, int y0, int x1, int y1) const {
        Box box;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                if (!Lit(x, y)) continue;
                box.Left = std::min(box.Left, x);
                box.Top = std::min(box.Top, y);
                box.Right = std::max(box.Right, x);
                box.Bottom = std::max(box.Bottom, y);
                ++box.Count;
            }
        }
        return box;
    }
    Box LitBox() const { return LitBox(0, 0, Width, Height); }

    int Width;
    int Height;
    std::vector<uint8_t> Pixels;
};

// An RGB texture whose cells (columns x rows, row 0 at t = 0) have the given
// colours, sampled without filtering so each cell keeps its colour exactly.
inline GLuint MakeCellTexture(int size, int columns, int rows, const std::vector<Rgb>& colours) {
    std::vector<uint8_t> texels(static_cast<size_t>(size) * size * 3);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const Rgb& c = colours[(y * rows / size) * columns + x * columns / size];
            std::copy(c.begin(), c.end(), texels.begin() + (static_cast<size_t>(y) * size + x) * 3);
        }
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, size, size, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return name;
}

class OverlayGL : public ::testing::Test {
protected:
    void SetUp() override {
        Settings = TSettings();
        ScreenWidth = 880;
        ScreenHeight = 600;
        FPS = 0;
        PlayState = psNone;
        Channel = 0;
        SpeakerMuted = false;
        VolumeDragging = false;
        TestCursor::Away();
        OpenWindow();
    }
    void TearDown() override { CloseWindow(); }

    // A new window, as the program creates one: a new device context, the fixed
    // state of the window and white textures unless a test binds its own.
    void OpenWindow(int width = 880, int height = 600) {
        // One extra hold on SDL's video part for the whole run keeps the GL driver
        // loaded between windows, so what the driver keeps for itself stays
        // attributed to it (an unloaded driver's memory shows up as our leak).
        static const bool videoHeld = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        ASSERT_TRUE(videoHeld) << SDL_GetError();
        Context = std::make_unique<GLTestContext>(width, height);
        static HDC nextDC = 0x1000;
        DeviceContext = ++nextDC;
        glClearColor(0, 0, 0, 0);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glMatrixMode(GL_MODELVIEW);
        for (uint32_t& texture : Textures) texture = MakeCellTexture(8, 1, 1, {Rgb{255, 255, 255}});
        Clear();
    }
    void CloseWindow() {
        glDeleteTextures(5, Textures);
        Context.reset();
    }
    void Clear() { glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); }
    Picture Snapshot() const {
        glFinish();
        return Picture(*Context);
    }
    void UseTexture(int index, GLuint name) {
        glDeleteTextures(1, &Textures[index]);
        Textures[index] = name;
    }

    std::unique_ptr<GLTestContext> Context;
};
