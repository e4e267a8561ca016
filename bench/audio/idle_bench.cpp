// Playing with the window minimised, against a console player playing the same file into
// the same sound server: the CPU share of player and server together, and the player's
// wake-ups (the times its threads went to sleep and woke again), a second, over the same
// stretch of playing. An mp3 against mpg123 and a module against openmpt123, taking turns.
// Prints "figure value goal verdict" lines; run under tests/support/with-display and
// with-pulse (make bench does).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/player.h"
#include "bench/support/procstat.h"
#include "bench/support/table.h"
#include "bench/support/windowmanager.h"
#include "support/fixtures.h"

namespace {

constexpr int Rounds = 3;
constexpr auto Settle = std::chrono::seconds(3);
constexpr auto Measured = std::chrono::seconds(8);
constexpr int ModuleOrders = 4;

// The times the threads of a process went to sleep of their own accord.
double VoluntarySwitches(pid_t pid) {
    return bench::SumOverThreads(pid, [](const std::string& task) {
        std::ifstream status(task + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                return std::atof(line.c_str() + line.find(':') + 1);
        }
        return 0.0;
    });
}

struct TIdle {
    double CpuPercent = -1;  // player and server, % of a core
    double WakeUps = -1;     // the player's, a second
};

// Measures pid while it plays: after the settling time, over Measured.
TIdle Measure(pid_t pid) {
    const std::optional<long> server = bench::SoundServerPid();
    std::this_thread::sleep_for(Settle);
    const auto start = bench::Clock::now();
    const double cpu =
        bench::SchedulerCpuSeconds(pid) + (server ? bench::SchedulerCpuSeconds(*server) : 0.0);
    const double switches = VoluntarySwitches(pid);
    std::this_thread::sleep_for(Measured);
    const std::chrono::duration<double> wall = bench::Clock::now() - start;
    TIdle idle;
    const double cpuAfter =
        bench::SchedulerCpuSeconds(pid) + (server ? bench::SchedulerCpuSeconds(*server) : 0.0);
    idle.CpuPercent = 100 * (cpuAfter - cpu) / wall.count();
    idle.WakeUps = (VoluntarySwitches(pid) - switches) / wall.count();
    return idle;
}

TIdle OursMinimised(const std::string& folder, const std::string& music) {
    std::ofstream(folder + "/veltra.ini")
        << "[Music]\nFile=" << music << "\nAuto Play=1\nEnable Sound=1\nVolume Music=100\n";
    const pid_t pid = bench::StartProgram({"./veltra"}, folder);
    TIdle idle;
    if (bench::ActivatePlayerWindow() != 0 &&
        std::system("xdotool search --name '^Veltra' windowminimize --sync >/dev/null 2>&1") == 0)
        idle = Measure(pid);
    bench::EndProgram(pid);
    return idle;
}

TIdle Peer(const std::vector<std::string>& argv, const std::string& folder) {
    const pid_t pid = bench::StartProgram(argv, folder);
    const TIdle idle = Measure(pid);
    bench::EndProgram(pid);
    return idle;
}

}  // namespace

int main(int, char** argv) {
    bench::TWindowManager windowManager;
    if (!windowManager.WaitUntilRunning()) {
        std::fprintf(stderr, "%s: openbox did not start\n", argv[0]);
        return 1;
    }
    const std::string folder = bench::PlayerFolder("idle-bench");
    const std::string mp3 = folder + "/tone.mp3";
    const std::string module = folder + "/beat.xm";
    if (!fixtures::WriteTone(mp3, 30.0, 440.0, 0.5) ||
        !fixtures::WriteModule(module, ModuleOrders)) {
        std::fprintf(stderr, "%s: could not write the test music\n", argv[0]);
        return 1;
    }
    bench::Header("playing, the window minimised, against a console player");
    struct Case {
        const char* what;
        std::string music;
        std::vector<std::string> peer;
    };
    const Case cases[] = {
        {"mp3 vs mpg123", mp3, {"mpg123", "-q", mp3}},
        {"module vs openmpt123", module, {"openmpt123", "--batch", "--quiet", module}},
    };
    for (const Case& c : cases) {
        std::vector<double> ourCpu, peerCpu, ourWakes, peerWakes;
        for (int round = 0; round < Rounds; ++round) {
            // Turn about, so that both see the same load from the rest of the machine.
            TIdle ours, peer;
            if (round % 2 == 0) ours = OursMinimised(folder, c.music);
            peer = Peer(c.peer, folder);
            if (round % 2 == 1) ours = OursMinimised(folder, c.music);
            ourCpu.push_back(ours.CpuPercent);
            peerCpu.push_back(peer.CpuPercent);
            ourWakes.push_back(ours.WakeUps);
            peerWakes.push_back(peer.WakeUps);
        }
        const bool measured = bench::Spread(ourCpu).Low >= 0 && bench::Spread(peerCpu).Low >= 0;
        const bench::TSpread cpu = bench::RatioSpread(ourCpu, peerCpu);
        const bench::TSpread wakes = bench::RatioSpread(ourWakes, peerWakes);
        const std::string what = c.what;
        bench::Row(what + ": player + server CPU, ours / peer",
                   measured ? bench::Show(cpu, 2) : "n/a (not measured)", "<= 1.5",
                   measured && cpu.Median <= 1.5);
        bench::Row(what + ": wake-ups a second, ours / peer",
                   measured ? bench::Show(wakes, 2) : "n/a (not measured)", "<= 2",
                   measured && wakes.Median <= 2);
        bench::Info("  " + what + ": CPU ours (% of a core)",
                    bench::Show(bench::Spread(ourCpu), 2));
        bench::Info("  " + what + ": CPU peer (% of a core)",
                    bench::Show(bench::Spread(peerCpu), 2));
        bench::Info("  " + what + ": wake-ups ours (a second)",
                    bench::Show(bench::Spread(ourWakes), 1));
        bench::Info("  " + what + ": wake-ups peer (a second)",
                    bench::Show(bench::Spread(peerWakes), 1));
    }
    std::filesystem::remove_all(folder);
    return 0;
}
