// The cost of the frames on a driver whose swaps do not wait for the display (Xvfb and
// Mesa's software renderer here): the real player, its window at its first size
// (880x600) and music playing, paced to the display's refresh against --free-run, taking
// turns; and beside them projectM's SDL program (projectMSDL, the Milkdrop-compatible
// visualiser) at the same size and 60 frames a second, on one fixed preset, listening to
// the same music played into the same sound server by paplay. CPU of the whole process a
// second, the frame rate (the player's caption, projectM's window damage), and the CPU of
// one frame. Prints "figure value goal verdict" lines; run under
// tests/support/with-display and with-pulse (make bench does).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/player.h"
#include "bench/support/procstat.h"
#include "bench/support/spawn.h"
#include "bench/support/table.h"
#include "bench/support/windowframes.h"
#include "bench/support/windowmanager.h"
#include "support/fixtures.h"

namespace {

constexpr int Rounds = 3;
constexpr auto Settle = std::chrono::seconds(2);
constexpr auto Measured = std::chrono::seconds(6);
constexpr int ProjectMFps = 60;
// One preset throughout (a classic Milkdrop 1 one, of middling cost), so that every run
// draws the same picture; projectM's own choice is random.
constexpr const char* ProjectMData = "/usr/share/projectM";
constexpr const char* ProjectMPreset = "presets_milkdrop/Aderrasi - Airs.milk";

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

// Over the measured span after the window has settled: the process's CPU and the frame
// rate, read each second from rateNow or, when that is not given, counted from the
// window's damage.
TFrames Measure(pid_t pid, unsigned long window, int (*rateNow)()) {
    TFrames frames;
    if (window == 0) return frames;
    std::this_thread::sleep_for(Settle);
    const auto start = bench::Clock::now();
    const double cpu = bench::SchedulerCpuSeconds(pid);
    std::vector<double> rates;
    if (rateNow) {
        for (auto second = std::chrono::seconds(0); second < Measured; ++second) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            rates.push_back(rateNow());
        }
    } else {
        rates.push_back(bench::WindowFrameRate(window, Measured));
    }
    const std::chrono::duration<double> wall = bench::Clock::now() - start;
    frames.CpuPercent = 100 * (bench::SchedulerCpuSeconds(pid) - cpu) / wall.count();
    frames.Rate = bench::Spread(rates).Median;
    return frames;
}

TFrames RunPlayer(const std::string& folder, bool freeRun) {
    std::vector<std::string> argv = {"./veltra"};
    if (freeRun) argv.push_back("--free-run");
    const pid_t pid = bench::StartProgram(argv, folder);
    const TFrames frames = Measure(pid, bench::ActivatePlayerWindow(), CaptionRate);
    bench::EndProgram(pid);
    return frames;
}

bool ProjectMInstalled() {
    return std::filesystem::exists(std::string(ProjectMData) + "/config.inp") &&
           std::system("command -v projectMSDL >/dev/null 2>&1") == 0;
}

// A home of its own for projectM (its config.inp, the user's left alone): the config the
// package ships at the player's size and rate, its one preset in a folder of its own, and
// no cuts to another.
void WriteProjectMHome(const std::string& home) {
    namespace fs = std::filesystem;
    const std::string data = ProjectMData;
    fs::create_directories(home + "/.projectM");
    fs::create_directories(home + "/.config");
    fs::create_directories(home + "/presets");
    fs::copy_file(data + "/presets/" + ProjectMPreset, home + "/presets/preset.milk",
                  fs::copy_options::overwrite_existing);
    std::ifstream shipped(data + "/config.inp");
    std::ofstream config(home + "/.projectM/config.inp");
    auto setting = [](const std::string& line, const char* key) {
        return line.rfind(key, 0) == 0 && line.find('=') != std::string::npos &&
               line.substr(0, line.find('=')).find_last_not_of(' ') + 1 == std::strlen(key);
    };
    for (std::string line; std::getline(shipped, line);) {
        if (setting(line, "FPS")) line = "FPS = " + std::to_string(ProjectMFps);
        if (setting(line, "Window Width")) line = "Window Width = 880";
        if (setting(line, "Window Height")) line = "Window Height = 600";
        if (setting(line, "Preset Duration")) line = "Preset Duration = 100000";
        if (setting(line, "Preset Path")) line = "Preset Path = " + home + "/presets";
        config << line << "\n";
    }
    config << "Hard Cuts Enabled = false\nShuffle Enabled = false\n";
}

// projectMSDL records the sound through SDL, which offers a sink's monitor only when
// asked to; paplay plays the music it hears.
TFrames RunProjectM(const std::string& home, const std::string& music) {
    bench::TSpawn paplay;
    paplay.Argv = {"paplay", "--device=speakers", music};
    const pid_t playing = bench::Spawn(paplay);
    bench::TSpawn projectM;
    projectM.Argv = {"projectMSDL"};
    projectM.SetEnv = {"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config",
                       "SDL_AUDIODRIVER=pulseaudio", "SDL_AUDIO_INCLUDE_MONITORS=1"};
    projectM.Folder = home;
    const pid_t pid = bench::Spawn(projectM);
    TFrames frames;
    if (pid > 0) frames = Measure(pid, bench::ActivateWindow("^projectM Visualizer$"), nullptr);
    bench::EndProgram(pid);
    bench::EndProgram(playing);
    return frames;
}

}  // namespace

int main(int, char** argv) {
    bench::TWindowManager windowManager;
    if (!windowManager.WaitUntilRunning()) {
        std::fprintf(stderr, "%s: openbox did not start\n", argv[0]);
        return 1;
    }
    const std::string folder = bench::PlayerFolder("pacing-bench");
    const std::string beat = folder + "/beat.wav";
    if (!fixtures::WriteBeat(beat, 60.0)) {
        std::fprintf(stderr, "%s: could not write the test music\n", argv[0]);
        return 1;
    }
    std::ofstream(folder + "/veltra.ini")
        << "[Music]\nFile=" << beat << "\nAuto Play=1\nEnable Sound=1\nVolume Music=100\n";
    const bool withProjectM = ProjectMInstalled();
    const std::string projectMHome = folder + "/projectm";
    if (withProjectM) WriteProjectMHome(projectMHome);
    bench::Header("frames at 880x600 where the swap does not wait, music playing");
    std::vector<double> pacedCpu, freeCpu, projectMCpu, pacedRate, freeRate, projectMRate;
    for (int round = 0; round < Rounds; ++round) {
        // Turn about, so that all see the same load from the rest of the machine.
        std::vector<std::function<void()>> turns = {
            [&] {
                const TFrames paced = RunPlayer(folder, false);
                pacedCpu.push_back(paced.CpuPercent);
                pacedRate.push_back(paced.Rate);
            },
            [&] {
                const TFrames free = RunPlayer(folder, true);
                freeCpu.push_back(free.CpuPercent);
                freeRate.push_back(free.Rate);
            }};
        if (withProjectM) {
            turns.push_back([&] {
                const TFrames peer = RunProjectM(projectMHome, beat);
                projectMCpu.push_back(peer.CpuPercent);
                projectMRate.push_back(peer.Rate);
            });
        }
        if (round % 2 == 1) std::reverse(turns.begin(), turns.end());
        for (const auto& turn : turns) turn();
    }
    std::filesystem::remove_all(folder);
    const bench::TSpread rate = bench::Spread(pacedRate);
    const bench::TSpread cpu = bench::RatioSpread(pacedCpu, freeCpu);
    const bool measured = rate.Low > 0 && bench::Spread(freeCpu).Low > 0;
    bench::Row("paced frame rate (fps)", measured ? bench::Show(rate, 0) : "n/a (not measured)",
               "55..65", measured && rate.Median >= 55 && rate.Median <= 65);
    bench::Row("CPU a second, paced / free-running", measured ? bench::Show(cpu, 2) : "n/a", "< 1",
               measured && cpu.Median < 1);
    const char* peerFigure = "CPU a second at 880x600, 60 fps: veltra paced / projectM";
    const bench::TSpread peer = bench::RatioSpread(pacedCpu, projectMCpu);
    const bool peerMeasured = measured && bench::Spread(projectMCpu).Low > 0;
    if (!withProjectM) {
        bench::Row(peerFigure, "not installed", "< 1", false);
    } else {
        bench::Row(peerFigure, peerMeasured ? bench::Show(peer, 2) : "n/a (not measured)", "< 1",
                   peerMeasured && peer.Median < 1);
    }
    bench::Info("  paced CPU (% of a core)", bench::Show(bench::Spread(pacedCpu), 1));
    bench::Info("  free-running CPU (% of a core)", bench::Show(bench::Spread(freeCpu), 1));
    bench::Info("  free-running frame rate (fps)", bench::Show(bench::Spread(freeRate), 0));
    auto perFrame = [](const std::vector<double>& cpuPercent, const std::vector<double>& rates) {
        std::vector<double> ms;
        for (size_t r = 0; r < cpuPercent.size() && r < rates.size(); ++r) {
            ms.push_back(rates[r] > 0 ? 10 * cpuPercent[r] / rates[r] : -1);
        }
        return ms;
    };
    const std::vector<double> pacedPerFrame = perFrame(pacedCpu, pacedRate);
    bench::Info("  CPU of a frame, paced (ms)", bench::Show(bench::Spread(pacedPerFrame), 2));
    bench::Info("  CPU of a frame, free-running (ms)",
                bench::Show(bench::Spread(perFrame(freeCpu, freeRate)), 2));
    if (withProjectM) {
        const std::vector<double> projectMPerFrame = perFrame(projectMCpu, projectMRate);
        bench::Info("  projectM preset", ProjectMPreset);
        bench::Info("  projectM CPU (% of a core)", bench::Show(bench::Spread(projectMCpu), 1));
        bench::Info("  projectM frame rate (fps, window damage)",
                    bench::Show(bench::Spread(projectMRate), 0));
        bench::Info("  CPU of a frame, projectM (ms)",
                    bench::Show(bench::Spread(projectMPerFrame), 2));
        bench::Info("  CPU of a frame, veltra paced / projectM",
                    bench::Show(bench::RatioSpread(pacedPerFrame, projectMPerFrame), 2));
    }
    return 0;
}
