// The drawing side of a film: an offscreen surface in the window's place, with the
// window's fixed state, textures and objects, drawing the frames the window would draw.
// Frames go into the surface's two pictures in turn, so that one is drawn while the
// renderer's threads finish the other, which a thread of the surface's own then reads.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace offscreen {
class Surface;
}

class TFilmPicture {
public:
    TFilmPicture();
    ~TFilmPicture();
    TFilmPicture(const TFilmPicture&) = delete;
    TFilmPicture& operator=(const TFilmPicture&) = delete;

    // The surface of width x height, and the run's objects made with the random generator
    // on seed's sequence; false with the reason when no surface or texture can be made.
    bool Open(int width, int height, uint64_t seed, std::string& reason);
    // Frame number k, as the window draws it, less what a film leaves out.
    void Draw(int64_t k);
    // Frame k's picture, once it is drawn, into rgba: width x height x 4 bytes, the
    // bottom row first.
    void Read(int64_t k, uint8_t* rgba) const;
    // The same on the surface's reading thread, which calls done when it is in rgba; the
    // next frame is drawn meanwhile. Frames are read in the order they are asked for.
    void ReadLater(int64_t k, uint8_t* rgba, std::function<void()> done) const;
    // Waits until every frame asked for is read.
    void WaitForReads() const;

private:
    std::unique_ptr<offscreen::Surface> Surface;
    bool ObjectsMade = false;
};

// The overlays a film shows over the picture: the title of the track as it starts (where
// the settings show it), none of the window's others (frame rate, clock, help text,
// panels).
void DrawFilmOverlays();
