// Latency of the real frame loop on the test display and sound server: from a key
// press typed with xdotool (B, the stars on and off) to the first frame drawn with the
// change, in frames; and from a beat being heard (the library's position of the sound
// now heard, on the real output into the null sink) to the frame in which the figure
// reacts to it by TVeltra's beat rule. Prints "figure value goal verdict" lines.
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "audio/music.h"
#include "bench/support/objects.h"
#include "bench/support/table.h"
#include "overlay/drawmsg.h"
#include "overlay/panelhelp.h"
#include "overlay/panelnavigate.h"
#include "platform/bass/bass.h"
#include "platform/window/window.h"
#include "scene/figure.h"
#include "scene/stars.h"
#include "settings/commons.h"
#include "shell/frame.h"
#include "shell/keyboard.h"
#include "shell/mainwindow.h"
#include "shell/objects.h"
#include "shell/program.h"
#include "shell/windowproc.h"
#include "support/fixtures.h"
#include "utils/clock.h"

namespace {

namespace fs = std::filesystem;

constexpr int KeyB = 'B';
constexpr int Presses = 10;
constexpr double BeatsPerMinute = 120.0;
constexpr double BeatSeconds = 20.0;

double Seconds(bench::Clock::time_point from, bench::Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// Frames from the one drawn first after the press arrived (1) to the first drawn with
// the stars switched; and the milliseconds from xdotool's return to that frame's swap.
void MeasureKeyLatency() {
    std::atomic<int> sent{0};
    std::atomic<bool> failed{false};
    std::vector<bench::Clock::time_point> sentAt(Presses);
    std::thread typist([&] {
        if (std::system("timeout 20 xdotool search --sync --name '^Veltra' windowfocus --sync %1 "
                        ">/dev/null") != 0) {
            failed = true;
            return;
        }
        for (int i = 0; i < Presses; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            if (std::system("xdotool key b") != 0) failed = true;
            sentAt[i] = bench::Clock::now();
            sent = i + 1;
        }
    });
    std::vector<double> frames, milliseconds;
    int arrivalFrame = -1;
    bool visibleBefore = Stars->Visible;
    int pressesSeen = 0;
    const auto limit = bench::Clock::now() + std::chrono::seconds(40);
    for (int frame = 0; pressesSeen < Presses && !failed && bench::Clock::now() < limit; ++frame) {
        bench::DispatchWaitingMessages();
        if (arrivalFrame < 0 && Keys[KeyB]) arrivalFrame = frame;
        const bool visibleNow = Stars->Visible;
        bench::FrameAfterMessages();
        if (arrivalFrame >= 0 && visibleNow != visibleBefore) {
            frames.push_back(frame - arrivalFrame + 1);
            // Only when xdotool has returned from this very press.
            if (sent.load() > pressesSeen) {
                milliseconds.push_back(1e3 * Seconds(sentAt[pressesSeen], bench::Clock::now()));
            }
            visibleBefore = visibleNow;
            arrivalFrame = -1;
            ++pressesSeen;
        }
    }
    typist.join();
    bench::Header("key press to the changed frame (B: stars off and on), xdotool");
    if (failed || frames.empty()) {
        bench::Row("key press to changed frame (frames)", "n/a (xdotool failed)", "<= 2", false);
        return;
    }
    // The keyboard step ends a frame, after its swap: a key read there shows in the next
    // frame, the second counted from the one drawn first after the key arrived.
    const bench::TSpread f = bench::Spread(frames);
    bench::Row("key arrival to changed frame (frames; 1 = the next)", bench::Show(f, 0), "<= 2",
               f.Median <= 2);
    bench::Info("xdotool's return to the changed frame's swap (ms)",
                bench::Show(bench::Spread(milliseconds), 1));
    bench::Info("presses measured", bench::Show(static_cast<double>(frames.size()), 0));
}

// Plays a kick every half second on the real output and runs the frame loop; a frame
// reacts to a beat when the figure's level rises over its peak (the spin is re-drawn).
void MeasureBeatLatency(const std::string& beats) {
    if (!LoadMusic(beats, true)) {
        bench::Row("beat heard to figure reaction (ms)", "n/a (music did not load)", "< 50", false);
        return;
    }
    const double period = 60.0 / BeatsPerMinute;
    std::vector<double> latencies;
    int lastBeatSeen = -1;
    const auto limit =
        bench::Clock::now() + std::chrono::seconds(static_cast<int>(BeatSeconds) + 10);
    std::vector<double> framePeriods;
    auto previous = bench::Clock::now();
    while (bench::Clock::now() < limit && BASS_ChannelIsActive(Channel) == BASS_ACTIVE_PLAYING) {
        bench::DispatchWaitingMessages();
        const float peakBefore = Figure->Peak;
        bench::FrameAfterMessages();
        const auto now = bench::Clock::now();
        framePeriods.push_back(1e3 * Seconds(previous, now));
        previous = now;
        const bool reacted = Figure->Level > peakBefore;
        const double heard =
            BASS_ChannelBytes2Seconds(Channel, BASS_ChannelGetPosition(Channel, BASS_POS_BYTE));
        const int beat = static_cast<int>(std::floor(heard / period));
        // Only the first reaction to each beat counts; the first beat and the last one
        // heard while stopping are left out.
        if (reacted && beat > lastBeatSeen && beat >= 1 && heard < BeatSeconds - 1) {
            latencies.push_back(1e3 * (heard - beat * period));
            lastBeatSeen = beat;
        }
    }
    bench::Header("beat heard to the figure's reaction, real output into the null sink");
    if (latencies.empty()) {
        bench::Row("beat heard to figure reaction (ms)", "n/a (no reaction seen)", "< 50", false);
        return;
    }
    const bench::TSpread l = bench::Spread(latencies);
    bench::Row("beat heard to figure reaction (ms)", bench::Show(l, 1), "< 50", l.Median < 50);
    bench::Info("beats measured", bench::Show(static_cast<double>(latencies.size()), 0));
    bench::Info("frame period while playing (ms)", bench::Show(bench::Spread(framePeriods), 1));
}

}  // namespace

int main() {
    const fs::path dir =
        fs::temp_directory_path() / ("veltra-latency-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string beats = (dir / "beats.wav").string();
    if (!fixtures::WriteBeat(beats, BeatSeconds, BeatsPerMinute)) {
        std::fprintf(stderr, "latency_bench: could not write %s\n", beats.c_str());
        return 1;
    }
    Settings = TSettings{};
    if (!bench::OpenPlayer("latency_bench")) return 1;
    MeasureKeyLatency();
    std::printf("\n");
    MeasureBeatLatency(beats);
    FreeObjects();
    FreeMusic();
    BASS_Free();
    DestroyMainWindow();
    fs::remove_all(dir);
    return 0;
}
