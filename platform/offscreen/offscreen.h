// Drawing without a window or a display: a desktop OpenGL context of the compatibility
// profile (so the fixed-function scene and overlays draw as they do in the window), made
// through EGL on Mesa's surfaceless platform (or the first EGL device), drawing into a
// framebuffer object of a chosen size whose pictures are read back.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/window/handles.h"

namespace offscreen {

// The largest picture side a surface takes; the renderer may allow less.
constexpr int MaxSide = 8192;

class Surface {
public:
    // A surface of width x height pixels with 8-bit red, green, blue and alpha and a 16-bit
    // depth buffer (what the window asks for), current on the calling thread when it is
    // returned, drawing into the first of its pictures. Nothing, with the reason, when no
    // such context can be made or the renderer cannot draw pictures that large.
    // With more than one picture, the next one is drawn while the renderer's threads still
    // finish the one before, which is read when it is done: through a second context that
    // shares the pictures, so reading one waits for that one alone.
    static std::unique_ptr<Surface> Create(int width, int height, std::string& reason,
                                           int pictures = 1);
    ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    // The surface's device context: a value no window and no other surface has had.
    HDC DeviceContext() const { return dc_; }
    // Makes the context of the picture being drawn current on the calling thread (it draws
    // on one thread at a time).
    bool MakeCurrent();
    // Each picture is drawn in a context of its own, all sharing their textures, lists and
    // buffers but not their state: setUp runs once with each one current, for the state
    // every picture is to be drawn with.
    void SetUpEachContext(const std::function<void()>& setUp);
    int Pictures() const { return static_cast<int>(pictures_.size()); }
    // Draws into picture number picture from now on, in its context; the renderer starts
    // on what was drawn into the one before.
    void DrawInto(int picture);
    // Waits until the drawing of the picture is done and copies it into rgba: Width x
    // Height x 4 bytes, red first, the bottom row first as OpenGL keeps them. Drawing
    // goes on afterwards where it was.
    void ReadPixels(int picture, uint8_t* rgba);
    // The same for the picture being drawn into.
    void ReadPixels(uint8_t* rgba) { ReadPixels(drawing_, rgba); }
    // The same on the surface's reading thread, which then calls done there; the drawing
    // thread goes on at once. Reads are made in the order they are asked for, and a picture
    // is drawn into again only once its read is done.
    void ReadPixelsLater(int picture, uint8_t* rgba, std::function<void()> done);
    // Waits until every read asked for is done.
    void WaitForReads();

private:
    struct Picture {
        uint32_t Framebuffer = 0;  // of the drawing context
        uint32_t Reading = 0;      // of the reading context, on the same renderbuffers
        uint32_t Colour = 0;       // renderbuffers
        uint32_t Depth = 0;
        // GLsync each: the drawing into it up to a point is done. Made when a read asks and
        // when the drawing moves on; let go when it is drawn into again, all reads done.
        std::vector<void*> Fences;
        void* Context = nullptr;  // EGLContext it is drawn in, sharing the first one's objects
    };

    Surface() = default;
    bool MakeFramebuffer(Picture& picture, std::string& reason);
    bool MakeReadingFramebuffers(std::string& reason);
    // Marks the end of the drawing so far into the picture being drawn, and starts the
    // renderer on it: the GLsync that tells when it is done.
    void* EndDrawing();
    struct Read {
        int Picture = 0;
        void* Drawn = nullptr;  // GLsync
        uint8_t* Rgba = nullptr;
        std::function<void()> Done;
    };
    void ReadLoop();
    void StopReading();

    int width_ = 0;
    int height_ = 0;
    HDC dc_ = 0;
    void* display_ = nullptr;  // EGLDisplay
    void* context_ = nullptr;  // EGLContext
    void* reader_ = nullptr;   // EGLContext sharing context_'s objects
    std::vector<Picture> pictures_;
    int drawing_ = 0;

    // The reading thread, with the reading context current on it, and what it is to read.
    std::thread readingThread_;
    std::mutex readLock_;
    std::condition_variable readChanged_;
    std::deque<Read> reads_;
    std::vector<int> readsOf_;  // reads asked for and not yet done, by picture
    bool stopReading_ = false;
};

}  // namespace offscreen
