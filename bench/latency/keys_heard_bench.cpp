// From a key to what the sink plays, on the real player with the sink running (its
// monitor recorded all along): Space and S to silence, Space and P to sound again, each
// timed from the moment the X server took the press to the first frame heard changed.
// Prints "figure value goal verdict" lines; run under tests/support/with-display and
// with-pulse (make bench does).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/player.h"
#include "bench/support/sinkrecorder.h"
#include "bench/support/table.h"
#include "bench/support/windowmanager.h"
#include "support/fixtures.h"

namespace {

constexpr int Rounds = 8;
constexpr int Silent = 33;      // 0.001 of full scale
constexpr int Sounding = 1638;  // 0.05 of full scale: halfway up the fade-in of the tone
constexpr size_t QuietFrames = bench::SinkRate / 10;

enum class Heard { Silence, Sound };

// The first frame from which QuietFrames stay silent, or the first one that sounds.
std::optional<size_t> FirstChange(const std::vector<short>& left, Heard heard) {
    size_t quiet = 0;
    for (size_t i = 0; i < left.size(); ++i) {
        const int level = std::abs(static_cast<int>(left[i]));
        if (heard == Heard::Sound) {
            if (level > Sounding) return i;
            continue;
        }
        quiet = level < Silent ? quiet + 1 : 0;
        if (quiet == QuietFrames) return i + 1 - QuietFrames;
    }
    return std::nullopt;
}

// Milliseconds from the press of key to the change heard; negative when none came.
double KeyToHeard(bench::TSinkRecorder& recorder, const char* key, Heard heard) {
    const bench::Clock::time_point pressed = bench::PressKey(key);
    if (!recorder.WaitFor(0.5)) return -1;
    const size_t start = recorder.FrameAt(pressed);
    const std::optional<size_t> found = FirstChange(recorder.Left(start), heard);
    if (!found) return -1;
    const std::chrono::duration<double, std::milli> delay =
        recorder.TimeOf(start + *found) - pressed;
    return delay.count();
}

}  // namespace

int main(int, char** argv) {
    bench::TWindowManager windowManager;
    if (!windowManager.WaitUntilRunning()) {
        std::fprintf(stderr, "%s: openbox did not start\n", argv[0]);
        return 1;
    }
    const std::filesystem::path folder = bench::PlayerFolder("keys-heard");
    const std::string tone = (folder / "tone.wav").string();
    if (!fixtures::WriteTone(tone, 120.0, 440.0, 0.5)) {
        std::fprintf(stderr, "%s: could not write the test music\n", argv[0]);
        return 1;
    }
    std::ofstream(folder / "veltra.ini")
        << "[Music]\nFile=" << tone << "\nAuto Play=1\nEnable Sound=1\nVolume Music=100\n";

    bench::Header("key to what the sink plays, the sink running");
    bench::TSinkRecorder recorder;
    // The sink runs once its monitor flows.
    const bool flowing = recorder.WaitFor(1.0);
    const pid_t player = bench::StartProgram({"./veltra"}, folder.string());
    bool playing = false;
    for (int i = 0; flowing && !playing && i < 100; ++i) {
        recorder.WaitFor(0.1);
        const std::vector<short> left = recorder.Left(recorder.Frames() - bench::SinkRate / 10);
        for (short s : left) playing = playing || std::abs(static_cast<int>(s)) > Sounding;
    }
    if (!playing || bench::ActivatePlayerWindow() == 0) {
        bench::Row("key to silence (ms)", "n/a (the player did not play)", "<= 50", false);
        bench::EndProgram(player);
        std::filesystem::remove_all(folder);
        return 0;
    }
    recorder.WaitFor(1.0);
    struct Step {
        const char* key;
        Heard heard;
        std::vector<double>* into;
    };
    std::vector<double> pauseMs, resumeMs, stopMs, playMs;
    const Step steps[] = {{"space", Heard::Silence, &pauseMs},
                          {"space", Heard::Sound, &resumeMs},
                          {"s", Heard::Silence, &stopMs},
                          {"p", Heard::Sound, &playMs}};
    bool failed = false;
    for (int round = 0; round < Rounds && !failed; ++round) {
        for (const Step& step : steps) {
            const double ms = KeyToHeard(recorder, step.key, step.heard);
            failed = failed || ms < 0;
            step.into->push_back(ms);
            recorder.WaitFor(0.3);
        }
    }
    bench::EndProgram(player);
    std::filesystem::remove_all(folder);
    if (failed) {
        bench::Row("key to silence (ms)", "n/a (a key went unheard)", "<= 50", false);
        return 0;
    }
    std::vector<double> silence = pauseMs, sound = resumeMs;
    silence.insert(silence.end(), stopMs.begin(), stopMs.end());
    sound.insert(sound.end(), playMs.begin(), playMs.end());
    const bench::TSpread toSilence = bench::Spread(silence);
    const bench::TSpread toSound = bench::Spread(sound);
    bench::Row("Space or S to silence on the sink (ms)", bench::Show(toSilence, 1), "<= 50",
               toSilence.Median <= 50);
    bench::Row("Space or P to sound on the sink (ms)", bench::Show(toSound, 1), "<= 50",
               toSound.Median <= 50);
    bench::Info("  Space to silence (ms)", bench::Show(bench::Spread(pauseMs), 1));
    bench::Info("  S to silence (ms)", bench::Show(bench::Spread(stopMs), 1));
    bench::Info("  Space to sound (ms)", bench::Show(bench::Spread(resumeMs), 1));
    bench::Info("  P to sound (ms)", bench::Show(bench::Spread(playMs), 1));
    return 0;
}
