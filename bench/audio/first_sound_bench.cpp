// From exec to the first sound heard on the sink: the player started with music to play
// at start-up (the remembered file in its INI, a file named on the command line, a file
// handed over to a player already running), against mpg123 and openmpt123 started on the
// same files, taking turns. The sink runs (its monitor is recorded all along) and a
// private session bus stands in for the desktop's. Prints "figure value goal verdict"
// lines; run under tests/support/with-display and with-pulse (make bench does).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/player.h"
#include "bench/support/sinkrecorder.h"
#include "bench/support/table.h"
#include "support/fixtures.h"

namespace {

constexpr int Rounds = 5;
// A sample this far from zero is sound (the null sink gives exact zeros otherwise).
constexpr int Threshold = 300;

// A session bus of our own for as long as this lives.
class TSessionBus {
public:
    TSessionBus() {
        FILE* daemon = popen("dbus-daemon --session --fork --print-address=1 --print-pid=1", "r");
        if (!daemon) return;
        char address[512] = {};
        long pid = 0;
        if (std::fscanf(daemon, "%511s %ld", address, &pid) == 2) {
            Pid = static_cast<pid_t>(pid);
            setenv("DBUS_SESSION_BUS_ADDRESS", address, 1);
        }
        pclose(daemon);
    }
    ~TSessionBus() {
        if (Pid > 0) kill(Pid, SIGTERM);
    }
    TSessionBus(const TSessionBus&) = delete;
    TSessionBus& operator=(const TSessionBus&) = delete;
    bool Running() const { return Pid > 0; }

private:
    pid_t Pid = -1;
};

// Milliseconds from starting argv to its first sound on the sink, or a negative value
// when none came within five seconds. The sink must be silent before.
double FirstSoundMs(bench::TSinkRecorder& recorder, const std::vector<std::string>& argv,
                    const std::string& folder) {
    recorder.WaitFor(0.2);
    const bench::Clock::time_point started = bench::Clock::now();
    const pid_t pid = bench::StartProgram(argv, folder);
    const size_t from = recorder.FrameAt(started);
    double found = -1;
    for (int i = 0; i < 50 && found < 0; ++i) {
        recorder.WaitFor(0.1);
        const std::vector<short> left = recorder.Left(from);
        for (size_t f = 0; f < left.size(); ++f) {
            if (std::abs(static_cast<int>(left[f])) > Threshold) {
                found =
                    std::chrono::duration<double, std::milli>(recorder.TimeOf(from + f) - started)
                        .count();
                break;
            }
        }
    }
    // A second player only hands over and ends by itself.
    bench::EndProgram(pid);
    return found;
}

// The settings of a start, and no queue saved by the start before it: a player started
// without names would play that queue's track at once.
void WriteIni(const std::string& folder, const std::string& music) {
    std::filesystem::remove(folder + "/veltra-queue.m3u8");
    std::ofstream ini(folder + "/veltra.ini");
    ini << "[Music]\n";
    if (!music.empty()) ini << "File=" << music << "\n";
    ini << "Auto Play=1\nEnable Sound=1\nVolume Music=100\n";
}

// A player without music, its window up, to hand the file over to.
pid_t StartRunningPlayer(const std::string& folder) {
    WriteIni(folder, "");
    const pid_t pid = bench::StartProgram({"./veltra"}, folder);
    if (bench::WaitForPlayerWindow() == 0) {
        bench::EndProgram(pid);
        return -1;
    }
    return pid;
}

struct Case {
    const char* what;
    enum { Remembered, Named, HandedOver } how;
    std::string music;
    std::vector<std::string> peer;
};

double OursMs(bench::TSinkRecorder& recorder, const Case& c, const std::string& folder) {
    switch (c.how) {
        case Case::Remembered:
            WriteIni(folder, c.music);
            return FirstSoundMs(recorder, {"./veltra"}, folder);
        case Case::Named:
            WriteIni(folder, "");
            return FirstSoundMs(recorder, {"./veltra", c.music}, folder);
        case Case::HandedOver: {
            const pid_t running = StartRunningPlayer(folder);
            if (running < 0) return -1;
            const double ms = FirstSoundMs(recorder, {"./veltra", c.music}, folder);
            bench::EndProgram(running);
            return ms;
        }
    }
    return -1;
}

}  // namespace

int main(int, char** argv) {
    const std::string folder = bench::PlayerFolder("first-sound");
    const std::string mp3 = folder + "/tone.mp3";
    const std::string module = folder + "/beat.xm";
    if (!fixtures::WriteTone(mp3, 5.0, 440.0, 0.5) || !fixtures::WriteModule(module, 2)) {
        std::fprintf(stderr, "%s: could not write the test music\n", argv[0]);
        return 1;
    }
    TSessionBus bus;
    bench::TSinkRecorder recorder;
    bench::Header("start-up: exec to the first sound on the sink");
    if (!bus.Running() || !recorder.WaitFor(1.0)) {
        bench::Row("exec to first sound", "n/a (no bus or no sink)", "<= 60", false);
        return 0;
    }
    const std::vector<std::string> mpg123 = {"mpg123", "-q", mp3};
    const std::vector<std::string> openmpt123 = {"openmpt123", "--batch", "--quiet", module};
    const Case cases[] = {
        {"remembered mp3 vs mpg123", Case::Remembered, mp3, mpg123},
        {"remembered module vs openmpt123", Case::Remembered, module, openmpt123},
        {"veltra FILE, mp3 vs mpg123", Case::Named, mp3, mpg123},
        {"veltra FILE, module vs openmpt123", Case::Named, module, openmpt123},
        {"handed over, mp3 vs mpg123", Case::HandedOver, mp3, mpg123},
        {"handed over, module vs openmpt123", Case::HandedOver, module, openmpt123},
    };
    for (const Case& c : cases) {
        std::vector<double> ours, peer;
        for (int round = 0; round < Rounds; ++round) {
            // Turn about, so that both see the same load from the rest of the machine.
            if (round % 2 == 0) ours.push_back(OursMs(recorder, c, folder));
            peer.push_back(FirstSoundMs(recorder, c.peer, folder));
            if (round % 2 == 1) ours.push_back(OursMs(recorder, c, folder));
        }
        const bench::TSpread ourMs = bench::Spread(ours);
        const bench::TSpread peerMs = bench::Spread(peer);
        const bench::TSpread ratio = bench::RatioSpread(ours, peer);
        const bool measured = ourMs.Low >= 0 && peerMs.Low >= 0;
        bench::Row(std::string(c.what) + ": ours / peer",
                   measured ? bench::Show(ratio, 2) : "n/a (no sound came)", "<= 3",
                   measured && ratio.Median <= 3);
        bench::Row(std::string("  ") + c.what + ": ours (ms)", bench::Show(ourMs, 1), "<= 60",
                   measured && ourMs.Median <= 60);
        bench::Info(std::string("  ") + c.what + ": peer (ms)", bench::Show(peerMs, 1));
    }
    std::filesystem::remove_all(folder);
    return 0;
}
