/*
 * Formats a render's progress and writes it to standard error. The text functions work only from
 * the TFilmProgress they are given; TProgressLine adds the state, limiting how often a line
 * appears and remembering whether one stands on the terminal to be cleared before other output.
 */
#include "shell/filmprogress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Frames the film holds per second of rendering, over its own rate.
double SpeedOf(const TFilmProgress& progress) {
    // Before any time has passed, or without a rate, the speed reads 0 instead of dividing by
    // zero.
    if (progress.Elapsed <= 0.0 || progress.Fps <= 0) return 0.0;
    // 600 frames at 60 a second are 10 seconds of film; rendered in 4 seconds, that is 2.5.
    return static_cast<double>(progress.Frames) / progress.Fps / progress.Elapsed;
}

}  // namespace

std::string DurationText(double seconds) {
    // Rounding comes before the split, so 59.6 gives "1:00" and not "0:60"; negative times become
    // 0.
    const auto whole = static_cast<int64_t>(std::llround(std::max(0.0, seconds)));
    char text[32];
    if (whole >= 3600) {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(whole / 3600),
                      static_cast<long long>(whole / 60 % 60), static_cast<long long>(whole % 60));
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(whole / 60),
                      static_cast<long long>(whole % 60));
    }
    return text;
}

std::string ProgressText(const TFilmProgress& progress) {
    const double share =
        progress.Total > 0 ? static_cast<double>(progress.Frames) / progress.Total : 0.0;
    const double framesPerSecond =
        progress.Elapsed > 0.0 ? static_cast<double>(progress.Frames) / progress.Elapsed : 0.0;
    const double speed = SpeedOf(progress);
    // Stays "-" until a frame is done, as there is no pace to reckon from.
    std::string eta = "-";
    if (framesPerSecond > 0.0)
        eta = DurationText(static_cast<double>(progress.Total - progress.Frames) / framesPerSecond);
    char text[160];
    // The share is rounded down, so 2999 of 3000 shows 99% and 100% waits for the last frame.
    std::snprintf(text, sizeof text, "%d%% %lld/%lld frames, %.0f fps, %.2fx real time, ETA %s",
                  static_cast<int>(std::floor(share * 100.0)),
                  static_cast<long long>(progress.Frames), static_cast<long long>(progress.Total),
                  framesPerSecond, speed, eta.c_str());
    return text;
}

std::string SummaryText(const TFilmProgress& progress) {
    const double seconds =
        progress.Fps > 0 ? static_cast<double>(progress.Frames) / progress.Fps : 0;
    char text[160];
    std::snprintf(text, sizeof text, "%lld frames (%s) in %s, %.2fx real time",
                  static_cast<long long>(progress.Frames), DurationText(seconds).c_str(),
                  DurationText(progress.Elapsed).c_str(), SpeedOf(progress));
    return text;
}

void TProgressLine::Update(const TFilmProgress& progress) {
    const double interval = Terminal ? RedrawInterval : LogInterval;
    // LastShown starts far in the past, so the first call shows a line at once.
    if (progress.Elapsed - LastShown < interval) return;
    LastShown = progress.Elapsed;
    const std::string text = "veltra: rendering " + ProgressText(progress);
    if (Terminal) {
        // Back to the line's start and cleared to its end: the line is redrawn in place.
        std::fprintf(stderr, "\r%s\033[K", text.c_str());
        Drawn = true;
    } else {
        std::fprintf(stderr, "%s\n", text.c_str());
    }
    std::fflush(stderr);
}

void TProgressLine::Clear() {
    // Drawn is set only on a terminal, so no escape codes reach a log.
    if (!Drawn) return;
    std::fputs("\r\033[K", stderr);
    Drawn = false;
}

void TProgressLine::Finish(const TFilmProgress& progress, const std::string& name) {
    Clear();
    std::fprintf(stderr, "veltra: wrote %s: %s\n", name.c_str(), SummaryText(progress).c_str());
    std::fflush(stderr);
}
