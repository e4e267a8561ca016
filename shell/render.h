// `veltra --render`: a film of a piece of music as the window shows it on a display of the
// film's frame rate, drawn offscreen with no display, faster than real time. Frame k shows
// the music at k / fps seconds: the figure takes its spectrum from the sound at that moment
// and advances one step a frame, as it does live.
#pragma once

#include <cstdint>
#include <string>

#include "shell/commandline.h"

struct TRenderRequest {
    std::string Output;  // .mp4, .mkv or .webm
    std::string Music;
    int32_t Width = 1920;
    int32_t Height = 1080;
    int32_t Fps = 60;
    double Start = 0.0;    // seconds into the music
    double Length = -1.0;  // seconds of film; below 0: to the music's end
    uint64_t Seed = 1;     // the stars' and the shapes' random choices
    int32_t Crf = -1;      // below 0: the container's own default
    bool Force = false;    // replace an existing Output
};

// The picture's sides and the film's frame rate that a render takes.
constexpr int32_t MinFilmSide = 32;
constexpr int32_t MaxFilmSide = 7680;
constexpr int32_t MaxFilmFps = 240;

// The exit statuses of a render.
constexpr int RenderWritten = 0;
constexpr int RenderFailed = 1;        // the music, the drawing or the writing failed
constexpr int RenderBadRequest = 2;    // a size, rate, range or file type it cannot make
constexpr int RenderSignalBase = 128;  // + the signal that interrupted it

// True when the command line asks for a film (--render or one of its options).
bool AsksForFilm(const CommandLine& line);
// The request the command line makes, its numbers read; false with the one line that
// says what cannot be read (a value that is no number, no music or more than one).
bool ReadRenderRequest(const CommandLine& line, TRenderRequest& request, std::string& fault);

// Renders the film, saying on standard error how it goes and why it stops, and returns the
// exit status. The settings (Settings) are those the window would use; they are read before
// and never written.
int RenderFilm(const TRenderRequest& request);
