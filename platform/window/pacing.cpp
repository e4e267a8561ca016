#include "platform/window/pacing.h"

#include <algorithm>

namespace window {
namespace {

// The first swaps of a context come while the window settles and are not judged; the
// next ones are. A driver whose swaps come this much faster than the refresh does not
// wait for it (one that waits shows the refresh itself, give or take a little).
constexpr int SettlingSwaps = 5;
constexpr size_t JudgedSwaps = 20;
constexpr double FasterThanRefresh = 0.85;
constexpr int UnknownRefreshHz = 60;

}  // namespace

void SwapPacer::Enable(bool enabled) {
    enabled_ = enabled;
    Restart();
}

void SwapPacer::Restart() {
    pacing_ = false;
    swaps_ = 0;
    intervals_.clear();
    next_ = Clock::time_point{};
}

void SwapPacer::Swapped(Clock::time_point now, int refreshHz) {
    if (!enabled_) return;
    const Clock::duration period = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(1.0 / (refreshHz > 0 ? refreshHz : UnknownRefreshHz)));
    if (!pacing_) {
        // Judged again and again while not paced: the first frames of a busy machine may
        // come slowly, and a driver that does not wait shows itself once they come fast.
        if (++swaps_ > SettlingSwaps)
            intervals_.push_back(std::chrono::duration<double>(now - last_).count());
        last_ = now;
        if (intervals_.size() < JudgedSwaps) return;
        std::sort(intervals_.begin(), intervals_.end());
        const double typical = intervals_[intervals_.size() / 2];
        intervals_.clear();
        pacing_ = typical < FasterThanRefresh * std::chrono::duration<double>(period).count();
        if (!pacing_) return;
        next_ = now;
    }
    // Each frame is due one period after the one before was due, so the rate is the
    // refresh's whatever each wait's own error (one shown early counts from its swap);
    // after a frame that took longer, the next one is due at once.
    next_ = std::min(next_, now) + period;
    if (next_ < now) next_ = now;
}

void SwapPacer::Hurry(Clock::time_point now) {
    if (pacing_ && next_ > now) next_ = now;
}

}  // namespace window
