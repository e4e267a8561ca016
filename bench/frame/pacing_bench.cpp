// The cost of the frames on a driver whose swaps do not wait for the display (Xvfb and
// Mesa's software renderer here): the real player, its window at its first size
// (880x600) and music playing, paced to the display's refresh against --free-run, taking
// turns. CPU of the whole process a second, the frame rate its caption shows, and the
// CPU of one frame. Prints "figure value goal verdict" lines; run under
// tests/support/with-display and with-pulse (make bench does).
#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/player.h"
#include "bench/support/table.h"
#include "bench/support/windowmanager.h"
#include "support/fixtures.h"

namespace {

constexpr int Rounds = 3;
constexpr auto Settle = std::chrono::seconds(2);
constexpr auto Measured = std::chrono::seconds(6);

// CPU seconds of every thread of a process, to the nanosecond.
double CpuSeconds(pid_t pid) {
    double total = 0;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* folder = opendir(tasks.c_str());
    if (!folder) return 0;
    while (const dirent* task = readdir(folder)) {
        if (task->d_name[0] == '.') continue;
        std::ifstream schedstat(tasks + "/" + task->d_name + "/schedstat");
        double nanoseconds = 0;
        schedstat >> nanoseconds;
        total += nanoseconds * 1e-9;
    }
    closedir(folder);
    return total;
}

// The frame rate in the player's caption ("Veltra - FPS = 60"); -1 when it shows none.
int CaptionRate() {
    FILE* name = popen("xdotool search --name '^Veltra' getwindowname 2>/dev/null", "r");
    if (!name) return -1;
    int rate = -1;
    if (std::fscanf(name, "Veltra - FPS = %d", &rate) != 1) rate = -1;
    pclose(name);
    return rate;
}

struct TFrames {
    double CpuPercent = -1;  // % of a core
    double Rate = -1;        // frames a second
};

TFrames Run(const std::string& folder, bool freeRun) {
    std::vector<std::string> argv = {"./veltra"};
    if (freeRun) argv.push_back("--free-run");
    const pid_t pid = bench::StartProgram(argv, folder);
    TFrames frames;
    if (bench::ActivatePlayerWindow() != 0) {
        std::this_thread::sleep_for(Settle);
        const auto start = bench::Clock::now();
        const double cpu = CpuSeconds(pid);
        std::vector<double> rates;
        for (auto second = std::chrono::seconds(0); second < Measured; ++second) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            rates.push_back(CaptionRate());
        }
        const std::chrono::duration<double> wall = bench::Clock::now() - start;
        frames.CpuPercent = 100 * (CpuSeconds(pid) - cpu) / wall.count();
        frames.Rate = bench::Spread(rates).Median;
    }
    bench::EndProgram(pid);
    return frames;
}

}  // namespace

int main(int, char** argv) {
    bench::TWindowManager windowManager;
    if (!windowManager.WaitUntilRunning()) {
        std::fprintf(stderr, "%s: openbox did not start\n", argv[0]);
        return 1;
    }
    const std::string folder = std::filesystem::temp_directory_path() /
                               ("veltra-pacing-bench." + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(bench::BuiltPlayer(), folder + "/veltra");
    const std::string beat = folder + "/beat.wav";
    if (!fixtures::WriteBeat(beat, 60.0)) {
        std::fprintf(stderr, "%s: could not write the test music\n", argv[0]);
        return 1;
    }
    std::ofstream(folder + "/veltra.ini")
        << "[Music]\nFile=" << beat << "\nAuto Play=1\nEnable Sound=1\nVolume Music=100\n";
    bench::Header("frames at 880x600 where the swap does not wait, music playing");
    std::vector<double> pacedCpu, freeCpu, pacedRate, freeRate;
    for (int round = 0; round < Rounds; ++round) {
        // Turn about, so that both see the same load from the rest of the machine.
        TFrames paced, free;
        if (round % 2 == 0) paced = Run(folder, false);
        free = Run(folder, true);
        if (round % 2 == 1) paced = Run(folder, false);
        pacedCpu.push_back(paced.CpuPercent);
        freeCpu.push_back(free.CpuPercent);
        pacedRate.push_back(paced.Rate);
        freeRate.push_back(free.Rate);
    }
    std::filesystem::remove_all(folder);
    const bench::TSpread rate = bench::Spread(pacedRate);
    const bench::TSpread cpu = bench::RatioSpread(pacedCpu, freeCpu);
    const bool measured = rate.Low > 0 && bench::Spread(freeCpu).Low > 0;
    bench::Row("paced frame rate (fps)", measured ? bench::Show(rate, 0) : "n/a (not measured)",
               "55..65", measured && rate.Median >= 55 && rate.Median <= 65);
    bench::Row("CPU a second, paced / free-running", measured ? bench::Show(cpu, 2) : "n/a", "< 1",
               measured && cpu.Median < 1);
    bench::Info("  paced CPU (% of a core)", bench::Show(bench::Spread(pacedCpu), 1));
    bench::Info("  free-running CPU (% of a core)", bench::Show(bench::Spread(freeCpu), 1));
    bench::Info("  free-running frame rate (fps)", bench::Show(bench::Spread(freeRate), 0));
    std::vector<double> pacedPerFrame, freePerFrame;
    for (size_t r = 0; r < pacedCpu.size(); ++r) {
        if (pacedRate[r] > 0) pacedPerFrame.push_back(10 * pacedCpu[r] / pacedRate[r]);
        if (freeRate[r] > 0) freePerFrame.push_back(10 * freeCpu[r] / freeRate[r]);
    }
    bench::Info("  CPU of a frame, paced (ms)", bench::Show(bench::Spread(pacedPerFrame), 2));
    bench::Info("  CPU of a frame, free-running (ms)", bench::Show(bench::Spread(freePerFrame), 2));
    return 0;
}
