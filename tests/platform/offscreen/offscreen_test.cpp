// The offscreen surface: desktop OpenGL of the compatibility profile with no display at
// all, its pictures read back bottom row first, a device context of its own.
#include "platform/offscreen/offscreen.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Every case runs as a render does over ssh or in CI: no X or Wayland display named.
class Offscreen : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
    }
};

struct Rgba {
    uint8_t R, G, B, A;
};

Rgba PixelAt(const std::vector<uint8_t>& picture, int width, int x, int rowFromBottom) {
    const size_t at = (static_cast<size_t>(rowFromBottom) * width + x) * 4;
    return {picture[at], picture[at + 1], picture[at + 2], picture[at + 3]};
}

// A pixel projection, origin bottom-left.
void PixelProjection(int width, int height) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, width, 0, height, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

std::unique_ptr<offscreen::Surface> MakeSurface(int width, int height) {
    std::string reason;
    auto surface = offscreen::Surface::Create(width, height, reason);
    EXPECT_TRUE(surface) << reason;
    return surface;
}

TEST_F(Offscreen, DrawsFixedFunctionPicturesWithNoDisplay) {
    auto surface = MakeSurface(64, 32);
    ASSERT_TRUE(surface);
    PixelProjection(64, 32);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // The upper half in green, in immediate mode.
    glColor3f(0, 1, 0);
    glBegin(GL_QUADS);
    glVertex2i(0, 16);
    glVertex2i(64, 16);
    glVertex2i(64, 32);
    glVertex2i(0, 32);
    glEnd();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    std::vector<uint8_t> picture(64 * 32 * 4);
    surface->ReadPixels(picture.data());
    // The first row read is the bottom one.
    const Rgba bottom = PixelAt(picture, 64, 10, 0);
    const Rgba top = PixelAt(picture, 64, 10, 31);
    EXPECT_EQ(bottom.R, 255);
    EXPECT_EQ(bottom.G, 0);
    EXPECT_EQ(top.R, 0);
    EXPECT_EQ(top.G, 255);
    EXPECT_EQ(top.A, 255);
}

TEST_F(Offscreen, IsADesktopContextOfTheCompatibilityProfile) {
    auto surface = MakeSurface(16, 16);
    ASSERT_TRUE(surface);
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    ASSERT_NE(version, nullptr);
    // Not OpenGL ES, which has no fixed-function pipeline.
    EXPECT_EQ(std::strstr(version, "OpenGL ES"), nullptr) << version;
    GLint profile = 0;
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    EXPECT_EQ(profile & GL_CONTEXT_CORE_PROFILE_BIT, 0) << version;
    // Display lists and bitmaps, which the overlay's fonts are made of.
    const GLuint list = glGenLists(256);
    EXPECT_NE(list, 0u);
    glDeleteLists(list, 256);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Offscreen, HasTheDepthBufferTheWindowAsksFor) {
    auto surface = MakeSurface(32, 32);
    ASSERT_TRUE(surface);
    GLint depthBits = 0, redBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    glGetIntegerv(GL_RED_BITS, &redBits);
    EXPECT_EQ(depthBits, 16);
    EXPECT_EQ(redBits, 8);
    // A nearer quad drawn first hides a farther one drawn after it.
    PixelProjection(32, 32);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const struct {
        float Z;
        float Blue;
    } quads[] = {{0.5f, 1.0f}, {-0.5f, 0.0f}};  // ortho: z = 0.5 lies nearer
    for (const auto& quad : quads) {
        glColor3f(1, 1, quad.Blue);
        glBegin(GL_QUADS);
        glVertex3f(0, 0, quad.Z);
        glVertex3f(32, 0, quad.Z);
        glVertex3f(32, 32, quad.Z);
        glVertex3f(0, 32, quad.Z);
        glEnd();
    }
    std::vector<uint8_t> picture(32 * 32 * 4);
    surface->ReadPixels(picture.data());
    EXPECT_EQ(PixelAt(picture, 32, 16, 16).B, 255);
}

TEST_F(Offscreen, GivesEverySurfaceADeviceContextOfItsOwn) {
    auto first = MakeSurface(8, 8);
    auto second = MakeSurface(8, 8);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->DeviceContext(), 0u);
    EXPECT_NE(first->DeviceContext(), second->DeviceContext());
    const HDC windowsNext = NewDeviceContext();  // what the next window would get
    EXPECT_GT(windowsNext, second->DeviceContext());
    first.reset();
    auto third = MakeSurface(8, 8);
    ASSERT_TRUE(third);
    EXPECT_GT(third->DeviceContext(), windowsNext);
}

TEST_F(Offscreen, SurfacesSideBySideEachKeepTheirOwnPicture) {
    auto red = MakeSurface(8, 8);
    auto blue = MakeSurface(8, 8);
    ASSERT_TRUE(red && blue);
    ASSERT_TRUE(red->MakeCurrent());
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_TRUE(blue->MakeCurrent());
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    std::vector<uint8_t> picture(8 * 8 * 4);
    ASSERT_TRUE(red->MakeCurrent());
    red->ReadPixels(picture.data());
    EXPECT_EQ(PixelAt(picture, 8, 3, 3).R, 255);
    EXPECT_EQ(PixelAt(picture, 8, 3, 3).B, 0);
    ASSERT_TRUE(blue->MakeCurrent());
    blue->ReadPixels(picture.data());
    EXPECT_EQ(PixelAt(picture, 8, 3, 3).B, 255);
}

// The first surfaces of the process made on several threads at once: the display and the
// driver's calls are set up once, and each thread draws and reads its own colour.
TEST_F(Offscreen, SurfacesMadeOnSeveralThreadsAtOnceEachDrawTheirOwn) {
    constexpr int Threads = 4;
    std::vector<int> red(Threads, -1);
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t) {
        threads.emplace_back([t, &red] {
            std::string reason;
            auto surface = offscreen::Surface::Create(8, 8, reason);
            if (!surface || !surface->MakeCurrent()) return;
            glClearColor(static_cast<float>(t * 60) / 255.0f, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            std::vector<uint8_t> picture(8 * 8 * 4);
            surface->ReadPixels(picture.data());
            red[static_cast<size_t>(t)] = PixelAt(picture, 8, 4, 4).R;
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < Threads; ++t) EXPECT_EQ(red[static_cast<size_t>(t)], t * 60) << t;
}

TEST_F(Offscreen, PicturesDrawnInTurnAreEachReadAsDrawn) {
    std::string reason;
    auto surface = offscreen::Surface::Create(8, 8, reason, 3);
    ASSERT_TRUE(surface) << reason;
    ASSERT_EQ(surface->Pictures(), 3);
    const float colours[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    std::vector<uint8_t> picture(8 * 8 * 4);
    for (int frame = 0; frame < 7; ++frame) {
        surface->DrawInto(frame % 3);
        const float* c = colours[frame % 3];
        glClearColor(c[0], c[1], c[2], 1);
        glClear(GL_COLOR_BUFFER_BIT);
        if (frame < 2) continue;
        // The picture two frames back, read while the last one is still being drawn into.
        surface->ReadPixels((frame - 2) % 3, picture.data());
        const Rgba pixel = PixelAt(picture, 8, 4, 4);
        const float* was = colours[(frame - 2) % 3];
        EXPECT_EQ(pixel.R, was[0] * 255) << frame;
        EXPECT_EQ(pixel.G, was[1] * 255) << frame;
        EXPECT_EQ(pixel.B, was[2] * 255) << frame;
    }
    // Reading another picture leaves the drawing where it was.
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    surface->ReadPixels(picture.data());
    EXPECT_EQ(PixelAt(picture, 8, 4, 4).G, 255);
    EXPECT_EQ(offscreen::Surface::Create(8, 8, reason, 0)->Pictures(), 1);
}

TEST_F(Offscreen, LaterReadsComeInTheOrderAskedWhileTheDrawingGoesOn) {
    std::string reason;
    auto surface = offscreen::Surface::Create(16, 16, reason, 2);
    ASSERT_TRUE(surface) << reason;
    constexpr int Frames = 12;
    std::vector<std::vector<uint8_t>> pictures(Frames, std::vector<uint8_t>(16 * 16 * 4));
    std::vector<int> order;  // written by the reading thread alone, read after the wait
    const std::thread::id drawing = std::this_thread::get_id();
    bool elsewhere = true;
    for (int frame = 0; frame < Frames; ++frame) {
        surface->DrawInto(frame % 2);
        glClearColor(frame / 16.0f, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        surface->ReadPixelsLater(frame % 2, pictures[static_cast<size_t>(frame)].data(),
                                 [&order, &elsewhere, drawing, frame] {
                                     order.push_back(frame);
                                     elsewhere = elsewhere && std::this_thread::get_id() != drawing;
                                 });
    }
    surface->WaitForReads();
    std::vector<int> expected(Frames);
    for (int i = 0; i < Frames; ++i) expected[static_cast<size_t>(i)] = i;
    EXPECT_EQ(order, expected);
    EXPECT_TRUE(elsewhere) << "done runs on the reading thread";
    // Each read holds its own frame: no picture was drawn over before it was read.
    for (int frame = 0; frame < Frames; ++frame)
        EXPECT_NEAR(PixelAt(pictures[static_cast<size_t>(frame)], 16, 8, 8).R, frame * 255 / 16, 1)
            << frame;
}

TEST_F(Offscreen, EachPicturesContextKeepsTheStateItWasSetUpWith) {
    std::string reason;
    auto surface = offscreen::Surface::Create(8, 8, reason, 3);
    ASSERT_TRUE(surface) << reason;
    int runs = 0;
    surface->SetUpEachContext([&runs] {
        ++runs;
        glClearColor(0, 1, 0, 1);
    });
    EXPECT_EQ(runs, 3);
    // A state set while one picture is drawn stays in that picture's context.
    surface->DrawInto(1);
    glClearColor(1, 0, 0, 1);
    std::vector<uint8_t> picture(8 * 8 * 4);
    const uint8_t expectedRed[3] = {0, 255, 0};
    for (int i = 0; i < 3; ++i) {
        surface->DrawInto(i);
        glClear(GL_COLOR_BUFFER_BIT);
        surface->ReadPixels(i, picture.data());
        EXPECT_EQ(PixelAt(picture, 8, 2, 2).R, expectedRed[i]) << i;
        EXPECT_EQ(PixelAt(picture, 8, 2, 2).G, 255 - expectedRed[i]) << i;
    }
}

TEST_F(Offscreen, RefusesSizesItCannotDrawWithAReason) {
    const struct {
        int Width, Height;
    } sizes[] = {{0, 10}, {10, 0}, {-4, 10}, {offscreen::MaxSide + 1, 16}, {16, 1 << 20}};
    for (const auto& size : sizes) {
        std::string reason;
        EXPECT_FALSE(offscreen::Surface::Create(size.Width, size.Height, reason))
            << size.Width << "x" << size.Height;
        EXPECT_FALSE(reason.empty()) << size.Width << "x" << size.Height;
    }
    // A refused size leaves nothing behind: the next surface works.
    EXPECT_TRUE(MakeSurface(16, 16));
}

}  // namespace
