// The listening mode on the test display and sound server: what the record stream on the
// sink's monitor costs (the process's CPU time while only the stream runs, against the
// same time without it), and how long a beat that another program plays (a kick track
// played by paplay into the null sink) takes from being heard to the frame in which the
// figure's beat rule reacts to it. "Heard" is taken from a reference recorder of our own
// on the same monitor with 2.9 ms fragments, less the latency the server reports for it.
// Prints "figure value goal verdict" lines.
#include <pulse/simple.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "audio/listening.h"
#include "audio/music.h"
#include "bench/support/objects.h"
#include "bench/support/procstat.h"
#include "bench/support/spawn.h"
#include "bench/support/table.h"
#include "platform/bass/bass.h"
#include "platform/window/window.h"
#include "scene/figure.h"
#include "settings/commons.h"
#include "shell/keyboard.h"
#include "shell/mainwindow.h"
#include "shell/objects.h"
#include "shell/program.h"
#include "shell/windowproc.h"
#include "support/fixtures.h"
#include "utils/clock.h"

namespace {

namespace fs = std::filesystem;

constexpr double BeatsPerMinute = 120.0;
constexpr double KickSeconds = 20.0;
constexpr int CostRounds = 3;
constexpr auto CostSpan = std::chrono::seconds(4);
constexpr double LatencyGoalMs = 60.0;
constexpr double CostGoalPercent = 1.0;
// A kick starts where the monitor first reads this much after a quiet spell.
constexpr float OnsetLevel = 0.02f;
constexpr double QuietSeconds = 0.2;

double Seconds(bench::Clock::duration span) { return std::chrono::duration<double>(span).count(); }

// The sound server's own CPU seconds (user and system), from /proc; -1 when unknown.
double ServerCpuSeconds() {
    const std::optional<long> pid = bench::SoundServerPid();
    if (!pid) return -1;
    return bench::StatCpuSeconds("/proc/" + std::to_string(*pid) + "/stat").value_or(-1);
}

struct TCost {
    double Ours = 0;    // percent of one core
    double Server = 0;  // percent of one core; negative when unknown
};

TCost MeasureIdle() {
    const auto start = bench::Clock::now();
    const double cpu = bench::ClockCpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const double server = ServerCpuSeconds();
    std::this_thread::sleep_for(CostSpan);
    const double wall = Seconds(bench::Clock::now() - start);
    TCost cost;
    cost.Ours = 100.0 * (bench::ClockCpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu) / wall;
    const double serverAfter = ServerCpuSeconds();
    cost.Server = server < 0 || serverAfter < 0 ? -1 : 100.0 * (serverAfter - server) / wall;
    return cost;
}

// Rounds of the process standing idle with and without the record stream; only the
// stream's own thread works in the second.
void MeasureCost() {
    std::vector<double> without, with, serverWithout, serverWith;
    for (int round = 0; round < CostRounds; ++round) {
        SetListening(false);
        TCost idle = MeasureIdle();
        SetListening(true);
        // The null sink takes up to two seconds to serve a new, short latency.
        std::this_thread::sleep_for(std::chrono::seconds(3));
        TCost listening = MeasureIdle();
        without.push_back(idle.Ours);
        with.push_back(listening.Ours);
        if (idle.Server >= 0 && listening.Server >= 0) {
            serverWithout.push_back(idle.Server);
            serverWith.push_back(listening.Server);
        }
    }
    SetListening(false);
    std::vector<double> added;
    for (size_t i = 0; i < with.size(); ++i) added.push_back(with[i] - without[i]);
    bench::Header("the record stream on the sink's monitor, the process otherwise idle");
    const bench::TSpread a = bench::Spread(added);
    bench::Row("record stream CPU (% of one core)", bench::Show(a, 3),
               "< " + bench::Show(CostGoalPercent, 0), a.Median < CostGoalPercent);
    bench::Info("process idle without the stream (% of one core)",
                bench::Show(bench::Spread(without), 3));
    if (!serverWith.empty()) {
        std::vector<double> serverAdded;
        for (size_t i = 0; i < serverWith.size(); ++i)
            serverAdded.push_back(serverWith[i] - serverWithout[i]);
        bench::Info("the sound server's extra CPU for it (% of one core)",
                    bench::Show(bench::Spread(serverAdded), 2));
    }
}

// Records the monitor in fragments of 128 frames and notes when each kick starts.
class Reference {
public:
    bool Start() {
        const pa_sample_spec spec = {PA_SAMPLE_FLOAT32NE, 44100, 2};
        pa_buffer_attr attr;
        attr.maxlength = static_cast<uint32_t>(-1);
        attr.tlength = attr.prebuf = attr.minreq = static_cast<uint32_t>(-1);
        attr.fragsize = BlockFrames * 2 * sizeof(float);
        int error = 0;
        simple_ = pa_simple_new(nullptr, "Veltra benchmark", PA_STREAM_RECORD, "@DEFAULT_MONITOR@",
                                "Reference", &spec, nullptr, &attr, &error);
        if (!simple_) return false;
        thread_ = std::thread([this] { Run(); });
        return true;
    }
    void Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (simple_) pa_simple_free(simple_);
        simple_ = nullptr;
    }
    std::vector<bench::Clock::time_point> Onsets() {
        std::lock_guard<std::mutex> guard(lock_);
        return onsets_;
    }

private:
    static constexpr size_t BlockFrames = 128;

    void Run() {
        float block[BlockFrames * 2];
        double quiet = QuietSeconds;  // seconds below the onset level so far
        while (!stop_) {
            int error = 0;
            if (pa_simple_read(simple_, block, sizeof block, &error) < 0) return;
            const auto arrived = bench::Clock::now();
            const pa_usec_t latency = pa_simple_get_latency(simple_, &error);
            for (size_t i = 0; i < BlockFrames; ++i) {
                const float level = std::max(std::fabs(block[2 * i]), std::fabs(block[2 * i + 1]));
                if (level < OnsetLevel) {
                    quiet += 1.0 / 44100;
                    continue;
                }
                if (quiet >= QuietSeconds) {
                    // Frame i of the block was heard this long before the block arrived.
                    const double back =
                        static_cast<double>(BlockFrames - i) / 44100 + latency * 1e-6;
                    std::lock_guard<std::mutex> guard(lock_);
                    onsets_.push_back(arrived - std::chrono::duration_cast<bench::Clock::duration>(
                                                    std::chrono::duration<double>(back)));
                }
                quiet = 0;
            }
        }
    }

    pa_simple* simple_ = nullptr;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::mutex lock_;
    std::vector<bench::Clock::time_point> onsets_;
};

// paplay playing the file into the test sink, its messages shown.
pid_t Play(const std::string& path) {
    bench::TSpawn paplay;
    paplay.Argv = {"paplay", "--device=speakers", path};
    paplay.Quiet = false;
    return bench::Spawn(paplay);
}

// A kick every half second played by paplay; the frame loop runs in the listening mode
// and a frame reacts when the figure's level rises over its peak.
void MeasureBeatLatency(const std::string& kicks) {
    const char* latencyFigure = "beat heard to figure reaction, from paplay (ms)";
    const std::string goal = "< " + bench::Show(LatencyGoalMs, 0);
    bench::Header("a beat played by another program to the figure's reaction");
    Reference reference;
    if (!reference.Start()) {
        bench::Row(latencyFigure, "n/a (no reference recorder)", goal, false);
        return;
    }
    SetListening(true);
    std::vector<bench::Clock::time_point> reactions;
    std::vector<double> framePeriods;
    // Past the null sink's first long sleep before the track starts.
    const auto warm = bench::Clock::now() + std::chrono::seconds(3);
    while (bench::Clock::now() < warm) {
        bench::DispatchWaitingMessages();
        bench::FrameAfterMessages();
    }
    const pid_t player = Play(kicks);
    if (player < 0) {
        reference.Stop();
        bench::Row(latencyFigure, "n/a (paplay did not start)", goal, false);
        return;
    }
    const auto limit =
        bench::Clock::now() + std::chrono::seconds(static_cast<int>(KickSeconds) + 10);
    auto previous = bench::Clock::now();
    while (bench::Clock::now() < limit && !bench::HasEnded(player)) {
        bench::DispatchWaitingMessages();
        const float peakBefore = Figure->Peak;
        bench::FrameAfterMessages();
        const auto now = bench::Clock::now();
        framePeriods.push_back(1e3 * Seconds(now - previous));
        previous = now;
        if (Figure->Level > peakBefore) reactions.push_back(now);
    }
    bench::EndProgram(player);
    reference.Stop();
    SetListening(false);

    // The first reaction after each kick was heard, before the next kick is due.
    const std::vector<bench::Clock::time_point> onsets = reference.Onsets();
    std::vector<double> latencies;
    size_t r = 0;
    for (const auto& onset : onsets) {
        while (r < reactions.size() && reactions[r] < onset) ++r;
        if (r == reactions.size()) break;
        const double ms = 1e3 * Seconds(reactions[r] - onset);
        if (ms < 1e3 * 60.0 / BeatsPerMinute) latencies.push_back(ms);
    }
    if (latencies.empty()) {
        bench::Row(latencyFigure, "n/a (no reaction seen)", goal, false);
        return;
    }
    const bench::TSpread l = bench::Spread(latencies);
    bench::Row(latencyFigure, bench::Show(l, 1), goal, l.Median < LatencyGoalMs);
    bench::Info("kicks heard / reacted to",
                bench::Show(static_cast<double>(onsets.size()), 0) + " / " +
                    bench::Show(static_cast<double>(latencies.size()), 0));
    bench::Info("frame period while listening (ms)", bench::Show(bench::Spread(framePeriods), 1));
}

// The frame's share of the mode: one spectrum of the monitor's latest frames.
void MeasureFrameCost() {
    SetListening(true);
    float fft[1024];
    const std::vector<std::vector<double>> rounds =
        bench::MeasureRounds(5, 200, {[&] { DesktopSpectrum(fft); }});
    SetListening(false);
    bench::Info("desktop spectrum per frame (us)", bench::Show(bench::Spread(rounds[0]), 1));
}

}  // namespace

int main() {
    const fs::path dir =
        fs::temp_directory_path() / ("veltra-listen-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string kicks = (dir / "kicks.wav").string();
    if (!fixtures::WriteBeat(kicks, KickSeconds, BeatsPerMinute)) {
        std::fprintf(stderr, "listen_bench: could not write %s\n", kicks.c_str());
        return 1;
    }
    Settings = TSettings{};
    BeginListening();
    MeasureCost();
    std::printf("\n");

    if (!bench::OpenPlayer("listen_bench")) return 1;
    MeasureBeatLatency(kicks);
    MeasureFrameCost();
    EndListening();
    FreeObjects();
    BASS_Free();
    DestroyMainWindow();
    fs::remove_all(dir);
    return 0;
}
