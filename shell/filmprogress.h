// The progress of a film being rendered, on standard error: one line redrawn in place on
// a terminal, a line every few seconds elsewhere (a log, a pipe), and a summary at the end.
#pragma once

#include <cstdint>
#include <string>

struct TFilmProgress {
    int64_t Frames = 0;  // drawn and handed to the encoder
    int64_t Total = 0;
    int32_t Fps = 0;       // the film's frame rate
    double Elapsed = 0.0;  // seconds since the rendering started
};

// "42% 1260/3000 frames, 143 fps, 2.39x real time, ETA 0:12"
std::string ProgressText(const TFilmProgress& progress);
// "3000 frames (0:50) in 0:21, 2.39x real time"
std::string SummaryText(const TFilmProgress& progress);
// Whole seconds as m:ss, or h:mm:ss from an hour on.
std::string DurationText(double seconds);

class TProgressLine {
public:
    // terminal: redraw one line in place; else write a line every LogInterval seconds.
    explicit TProgressLine(bool terminal) : Terminal(terminal) {}
    // Shows the progress when it is time to.
    void Update(const TFilmProgress& progress);
    // Ends the line with the summary: "veltra: wrote NAME: " and SummaryText.
    void Finish(const TFilmProgress& progress, const std::string& name);
    // Clears the line in place, so that an error can be written in its stead.
    void Clear();

    static constexpr double LogInterval = 5.0;
    // A terminal's line is redrawn at most this often.
    static constexpr double RedrawInterval = 0.2;

private:
    bool Terminal;
    double LastShown = -1.0e9;
    bool Drawn = false;
};
