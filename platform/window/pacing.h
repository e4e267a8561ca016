// Frames paced like a display's refresh where presenting a frame does not wait for it.
// The frame loop assumes that the swap waits for the display, as it does with vertical
// synchronisation on any desktop with a graphics card; Mesa's software renderer, Xvfb
// and many virtual machines accept the swap interval and still return at once, so the
// loop would run (and animate) two to three times too fast, at full cost. The swaps
// tell which kind of driver this is (judged over 20 frames at a time until they come
// faster than the refresh): only then are the frames paced, from then on.
#pragma once

#include <chrono>
#include <vector>

namespace window {

class SwapPacer {
public:
    using Clock = std::chrono::steady_clock;

    // Off (the default) the frames come as fast as the swaps let them.
    void Enable(bool enabled);
    // A new rendering context: its swaps are judged anew.
    void Restart();
    // A frame was shown at now, on a display that refreshes refreshHz times a second
    // (0: it does not tell; 60 is taken).
    void Swapped(Clock::time_point now, int refreshHz);
    // True once the swaps were judged not to wait (for good, until Restart).
    bool Pacing() const { return pacing_; }
    // When the next frame is due: the loop waits for window messages until then.
    Clock::time_point NextFrame() const { return next_; }
    // Input came in: the frame that shows it is due at once.
    void Hurry(Clock::time_point now);

private:
    bool enabled_ = false;
    bool pacing_ = false;
    int swaps_ = 0;
    Clock::time_point last_{};
    Clock::time_point next_{};
    std::vector<double> intervals_;  // seconds between the swaps judged
};

}  // namespace window
