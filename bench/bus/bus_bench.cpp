// The real frame loop while a module plays (four minutes in), first left alone, then flooded with
// 10,000 seeks a second and then with seeks and volumes in turn, posted into the bus queue as the
// method handlers post them (the session bus itself is left out: its own cost is the dbus-daemon's
// and the caller's). Prints the frame rate of each, the requests left waiting and the resident
// memory gained, as "figure value goal verdict" lines.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audio/music.h"
#include "bench/support/objects.h"
#include "bench/support/table.h"
#include "platform/bass/bass.h"
#include "platform/bus/mpris.h"
#include "platform/bus/session.h"
#include "settings/commons.h"
#include "shell/objects.h"
#include "support/fixtures.h"

namespace {

namespace fs = std::filesystem;

constexpr double PhaseSeconds = 2.0;
constexpr int Rounds = 3;  // the phases take turns, so a busy machine weighs on all alike
constexpr double CallsPerSecond = 10000.0;
constexpr int ModuleOrders = 64;
// A seek in a module plays the song from its start to the new place: the later the
// place, the dearer the seek.
constexpr double StartSeconds = 240.0;

enum class Flood { None, Seeks, SeeksAndVolumes };

long ResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

// Seeks go 1 ms forward and back in turn, so the song never runs out under them.
bus::Request Call(Flood flood, long number) {
    if (flood == Flood::SeeksAndVolumes && number % 2 == 1)
        return bus::Request{bus::MprisPlayerInterface,
                            "Volume",
                            {},
                            (number % 100) * 10'000,
                            bus::Combining::Level};
    const int64_t by = (number / 2) % 2 == 0 ? 1000 : -1000;
    return bus::Request{bus::MprisPlayerInterface, "Seek", {}, by, bus::Combining::Move};
}

struct TPhase {
    double FramesPerSecond = 0;
    size_t MostWaiting = 0;
    long Calls = 0;
};

// Runs frames for PhaseSeconds, posting the calls that fall due before each frame.
TPhase RunPhase(Flood flood) {
    TPhase phase;
    const auto start = bench::Clock::now();
    int frames = 0;
    for (;;) {
        const double elapsed = std::chrono::duration<double>(bench::Clock::now() - start).count();
        if (elapsed >= PhaseSeconds) break;
        const long due = flood == Flood::None ? 0 : static_cast<long>(elapsed * CallsPerSecond);
        for (; phase.Calls < due; ++phase.Calls) {
            bus::PostRequest(Call(flood, phase.Calls));
        }
        phase.MostWaiting = std::max(phase.MostWaiting, bus::WaitingRequests());
        bench::DispatchWaitingMessages();
        bench::FrameAfterMessages();
        ++frames;
    }
    phase.FramesPerSecond = frames / PhaseSeconds;
    return phase;
}

}  // namespace

int main() {
    const fs::path dir =
        fs::temp_directory_path() / ("veltra-bus-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string module = (dir / "song.xm").string();
    if (!fixtures::WriteModule(module, ModuleOrders)) {
        std::fprintf(stderr, "bus_bench: could not write %s\n", module.c_str());
        return 1;
    }
    Settings = TSettings{};
    if (!bench::OpenPlayer("bus_bench")) return 1;
    if (!LoadMusic(module, true)) {
        std::fprintf(stderr, "bus_bench: the module did not load\n");
        return 1;
    }
    SeekMusic(StartSeconds);
    RunPhase(Flood::None);  // warm up: the fonts, the textures and the first seeks
    const long before = ResidentKb();
    std::vector<double> alone, seeks, mixed;
    size_t mostWaiting = 0;
    for (int round = 0; round < Rounds; ++round) {
        alone.push_back(RunPhase(Flood::None).FramesPerSecond);
        const TPhase s = RunPhase(Flood::Seeks);
        const TPhase m = RunPhase(Flood::SeeksAndVolumes);
        seeks.push_back(s.FramesPerSecond);
        mixed.push_back(m.FramesPerSecond);
        mostWaiting = std::max({mostWaiting, s.MostWaiting, m.MostWaiting});
    }
    const long after = ResidentKb();
    const bool playing = BASS_ChannelIsActive(Channel) == BASS_ACTIVE_PLAYING;

    bench::Header("the frame loop flooded with bus calls, a module playing");
    bench::Info("frame rate alone (fps)", bench::Show(bench::Spread(alone), 0));
    for (const auto& [what, rates] : {std::pair{"10,000 seeks a second", seeks},
                                      std::pair{"seeks and volumes in turn", mixed}}) {
        bench::Info(std::string("frame rate with ") + what + " (fps)",
                    bench::Show(bench::Spread(rates), 0));
        const bench::TSpread share = bench::RatioSpread(rates, alone);
        bench::Row(std::string("frame rate with ") + what + " (share of alone)",
                   bench::Show(share, 2), "> 0.5", share.Median > 0.5);
    }
    bench::Info("requests waiting at most", bench::Show(static_cast<double>(mostWaiting), 0));
    bench::Info("the module still playing after the floods", playing ? "yes" : "no");
    bench::Row("resident memory gained over the floods (MB)",
               bench::Show((after - before) / 1024.0, 1), "< 5", after - before < 5 * 1024);
    FreeObjects();
    FreeMusic();
    BASS_Free();
    DestroyMainWindow();
    fs::remove_all(dir);
    return 0;
}
