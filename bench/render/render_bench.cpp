// render_bench: the speed of `veltra --render` against real time, at 1280x720 and
// 1920x1080 at 60 frames a second, beside FFmpeg's own music video filter (showcqt) making
// a film of the same music at the same size, rate and encoding (H.264 at x264's veryfast
// preset and rate factor 20, AAC at 320 kb/s, in MP4). Both run as processes with no
// display, taking turns over the rounds; a figure is film seconds per second of wall time,
// and the cores used are the process's CPU time over its wall time.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/playercopy.h"
#include "bench/support/spawn.h"
#include "bench/support/table.h"

namespace {

namespace fs = std::filesystem;

constexpr int Rounds = 3;
constexpr double FilmSeconds = 20.0;
constexpr int Fps = 60;

struct TRun {
    bool Ok = false;
    double Wall = 0;  // seconds
    double Cpu = 0;   // user + system seconds of the process and its threads
};

// Runs the command to its end with DISPLAY and WAYLAND_DISPLAY removed from its
// environment and its output thrown away.
TRun Run(const std::vector<std::string>& arguments) {
    bench::TSpawn command;
    command.Argv = arguments;
    command.UnsetEnv = {"DISPLAY", "WAYLAND_DISPLAY"};
    TRun run;
    const auto start = bench::Clock::now();
    const pid_t pid = bench::Spawn(command);
    if (pid < 0) return run;
    const bench::TEnded ended = bench::WaitForEnd(pid);
    run.Wall = std::chrono::duration<double>(bench::Clock::now() - start).count();
    run.Cpu = ended.CpuSeconds;
    run.Ok = ended.Succeeded();
    return run;
}

struct TSide {
    std::vector<double> Speed;  // film seconds per wall second
    std::vector<double> Cores;
    bool Ok = true;
    void Add(const TRun& run) {
        Ok = Ok && run.Ok;
        if (!run.Ok || run.Wall <= 0) return;
        Speed.push_back(FilmSeconds / run.Wall);
        Cores.push_back(run.Cpu / run.Wall);
    }
};

void Measure(const fs::path& folder, const std::string& player, const std::string& music, int width,
             int height, double goal) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    const std::string ours = (folder / ("veltra-" + size + ".mp4")).string();
    const std::string theirs = (folder / ("showcqt-" + size + ".mp4")).string();
    const std::vector<std::string> render = {player,     "--render",
                                             ours,       "--force",
                                             "--size",   size,
                                             "--fps",    std::to_string(Fps),
                                             "--length", std::to_string(FilmSeconds),
                                             music};
    const std::vector<std::string> showcqt = {
        "ffmpeg",
        "-y",
        "-v",
        "error",
        "-t",
        std::to_string(FilmSeconds),
        "-i",
        music,
        "-filter_complex",
        "[0:a]showcqt=s=" + size + ":r=" + std::to_string(Fps) + "[v]",
        "-map",
        "[v]",
        "-map",
        "0:a",
        "-c:v",
        "libx264",
        "-preset",
        "veryfast",
        "-crf",
        "20",
        "-pix_fmt",
        "yuv420p",
        "-c:a",
        "aac",
        "-b:a",
        "320k",
        theirs};
    TSide veltra, ffmpeg;
    for (int round = 0; round < Rounds; ++round) {
        // Taking turns, the other way round every other round.
        if (round % 2 == 0) {
            veltra.Add(Run(render));
            ffmpeg.Add(Run(showcqt));
        } else {
            ffmpeg.Add(Run(showcqt));
            veltra.Add(Run(render));
        }
    }
    const std::string label = size + "@" + std::to_string(Fps);
    if (!veltra.Ok) std::printf("render_bench: veltra --render failed at %s\n", label.c_str());
    if (!ffmpeg.Ok) std::printf("render_bench: ffmpeg showcqt failed at %s\n", label.c_str());
    const bench::TSpread speed = bench::Spread(veltra.Speed);
    char goalText[32];
    std::snprintf(goalText, sizeof goalText, ">= %.1f", goal);
    bench::Row("veltra --render " + label + ", x real time", bench::Show(speed, 2), goalText,
               veltra.Ok && speed.Median >= goal);
    bench::Info("  cores used", bench::Show(bench::Spread(veltra.Cores), 1));
    bench::Info("ffmpeg showcqt " + label + ", x real time",
                bench::Show(bench::Spread(ffmpeg.Speed), 2));
    bench::Info("  cores used", bench::Show(bench::Spread(ffmpeg.Cores), 1));
}

}  // namespace

int main() {
    // A copy of its own, without an INI beside it: the films are drawn with the defaults
    // (star sprites, trace 10, cycling colour, stars), whatever the build folder's INI says.
    const fs::path folder = bench::PlayerFolder("render-bench");
    const std::string player = (folder / "veltra").string();
    std::printf("%d s of %s, %d rounds; machine: %ld cores\n", static_cast<int>(FilmSeconds),
                VELTRA_DEMO, Rounds, sysconf(_SC_NPROCESSORS_ONLN));
    bench::Header("films against real time, with no display (Mesa llvmpipe)");
    Measure(folder, player, VELTRA_DEMO, 1280, 720, 2.0);
    Measure(folder, player, VELTRA_DEMO, 1920, 1080, 1.0);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return 0;
}
