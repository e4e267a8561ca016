// The CPU the real frame loop (MainLoop) takes while the window is minimised (by openbox,
// asked through xdotool) and music plays on the real output into the null sink: the loop
// draws nothing then and sleeps until the next window message (or a track's end), at
// most a second at a time.
// Sampled once a second over the run; the loop is ended by a close request, as a window
// manager's would.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "audio/music.h"
#include "bench/support/objects.h"
#include "bench/support/procstat.h"
#include "bench/support/table.h"
#include "bench/support/windowmanager.h"
#include "platform/bass/bass.h"
#include "platform/window/window.h"
#include "settings/commons.h"
#include "shell/frame.h"
#include "shell/mainwindow.h"
#include "shell/program.h"
#include "support/fixtures.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int Seconds = 8;

double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct TSamples {
    std::vector<double> Loop;     // % of a core, the frame loop's thread
    std::vector<double> Process;  // % of a core, the whole process (the sound's threads too)
    std::vector<double> Loops;    // frames a second
};

// Every second: the loop thread's and the process's CPU over that second, and the
// frames counted; then the close request that ends the loop.
void Sample(clockid_t loopClock, TSamples& samples) {
    double wall = WallSeconds(), loop = bench::ClockCpuSeconds(loopClock);
    double process = bench::ClockCpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    for (int s = 0; s < Seconds; ++s) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const double nowWall = WallSeconds(), nowLoop = bench::ClockCpuSeconds(loopClock);
        const double nowProcess = bench::ClockCpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        if (s > 0) {  // the first second settles the window
            samples.Loop.push_back(100 * (nowLoop - loop) / (nowWall - wall));
            samples.Process.push_back(100 * (nowProcess - process) / (nowWall - wall));
            samples.Loops.push_back(FPS);
        }
        wall = nowWall;
        loop = nowLoop;
        process = nowProcess;
    }
    window::PostCloseRequest();
}

// Minimises the window through the window manager and handles messages until the
// loop's Active flag says so.
bool Minimise() {
    if (std::system("xdotool search --name '^Veltra' windowminimize --sync >/dev/null") != 0)
        return false;
    for (int i = 0; i < 3000 && Active; ++i) {
        bench::DispatchWaitingMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return !Active;
}

}  // namespace

int main() {
    bench::TWindowManager windowManager;
    if (!windowManager.WaitUntilRunning()) {
        std::fprintf(stderr, "rest_bench: openbox did not start\n");
        return 1;
    }
    const fs::path dir =
        fs::temp_directory_path() / ("veltra-rest-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string tone = (dir / "tone.wav").string();
    if (!fixtures::WriteTone(tone, Seconds + 20, 440.0, 0.5)) {
        std::fprintf(stderr, "rest_bench: could not write %s\n", tone.c_str());
        return 1;
    }
    Settings = TSettings{};
    if (!bench::OpenPlayer("rest_bench")) return 1;
    Settings.FileName = tone;
    const bool playing = LoadMusic(tone, true);
    window::ShowWindow(WindowHandle);
    if (!Minimise()) {
        std::fprintf(stderr, "rest_bench: the window could not be minimised\n");
        return 1;
    }

    clockid_t loopClock{};
    pthread_getcpuclockid(pthread_self(), &loopClock);
    TSamples samples;
    std::thread sampler(Sample, loopClock, std::ref(samples));
    MainLoop();
    sampler.join();

    bench::Header("minimised window, music playing on the real output");
    if (!playing) {
        bench::Row("frame loop CPU while minimised (% of a core)", "n/a (no music)", "< 3", false);
    } else {
        const bench::TSpread process = bench::Spread(samples.Process);
        bench::Row("process CPU while minimised, music playing (% of a core)",
                   bench::Show(process, 2), "< 3", process.Median < 3);
        bench::Info("  of it the frame loop's thread (% of a core)",
                    bench::Show(bench::Spread(samples.Loop), 2));
        bench::Info("frame loop iterations a second while minimised",
                    bench::Show(bench::Spread(samples.Loops), 0));
    }
    FreeObjects();
    StopAudio();
    fs::remove_all(dir);
    return 0;
}
