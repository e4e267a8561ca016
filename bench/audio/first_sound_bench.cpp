// From exec to the first sound heard: the player started with music configured to play
// at start-up (an mp3 and a module), against mpg123 and openmpt123 started on the same
// files, each timed by the first sample above the noise floor on the sink's monitor.
// Prints "figure value goal verdict" lines; run under tests/support/with-display and
// with-pulse (make bench does).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/table.h"
#include "support/fixtures.h"

namespace {

constexpr int Rate = 44100;
constexpr int Rounds = 5;
// A sample this far from zero is sound (the null sink gives exact zeros otherwise).
constexpr int Threshold = 300;

pid_t Start(const std::vector<std::string>& argv, const std::string& folder) {
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(folder.c_str()) != 0) _exit(126);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    return pid;
}

// Milliseconds from starting argv to its first sound on the sink, or a negative value
// when none came within five seconds.
double FirstSoundMs(const std::vector<std::string>& argv, const std::string& folder) {
    FILE* recorder = popen(
        "parec -d speakers.monitor --format=s16le --rate=44100 --channels=2 --raw "
        "--latency-msec=5 2>/dev/null",
        "r");
    if (!recorder) return -1;
    const int fd = fileno(recorder);
    std::vector<short> block(4096);
    // Wait until the recording flows, then drop what it holds up to now.
    size_t flowed = 0;
    while (flowed < Rate / 5) {
        const ssize_t got = read(fd, block.data(), block.size() * sizeof(short));
        if (got <= 0) break;
        flowed += static_cast<size_t>(got) / 4;
    }
    pollfd waiting{fd, POLLIN, 0};
    while (poll(&waiting, 1, 0) > 0 && read(fd, block.data(), block.size() * sizeof(short)) > 0) {
    }
    const pid_t pid = Start(argv, folder);
    double found = -1;
    size_t frames = 0;
    while (found < 0 && frames < 5 * Rate) {
        const ssize_t got = read(fd, block.data(), block.size() * sizeof(short));
        if (got <= 0) break;
        const size_t count = static_cast<size_t>(got) / sizeof(short);
        for (size_t i = 0; i < count; i += 2) {
            if (std::abs(block[i]) > Threshold) {
                found = 1000.0 * static_cast<double>(frames + i / 2) / Rate;
                break;
            }
        }
        frames += count / 2;
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    pclose(recorder);
    return found;
}

void WriteIni(const std::string& folder, const std::string& music) {
    std::ofstream ini(folder + "/veltra.ini");
    ini << "[Music]\nFile=" << music << "\nAuto Play=1\nEnable Sound=1\nVolume Music=100\n";
}

}  // namespace

int main(int argc, char** argv) {
    (void)argc;
    // The player is built two folders up from this program.
    const std::filesystem::path player =
        std::filesystem::canonical("/proc/self/exe").parent_path().parent_path().parent_path() /
        "veltra";
    const std::string folder =
        std::filesystem::temp_directory_path() / ("veltra-first-sound." + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    // Beside its INI, as installed for one user.
    std::filesystem::copy_file(player, folder + "/veltra");
    const std::string mp3 = folder + "/tone.mp3";
    const std::string module = folder + "/beat.xm";
    if (!fixtures::WriteTone(mp3, 5.0, 440.0, 0.5) || !fixtures::WriteModule(module, 2)) {
        std::fprintf(stderr, "%s: could not write the test music\n", argv[0]);
        return 1;
    }
    bench::Header("start-up: exec to the first sound on the sink");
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
        WriteIni(folder, c.music);
        std::vector<double> ours, peer;
        for (int round = 0; round < Rounds; ++round) {
            // Turn about, so that both see the same load from the rest of the machine.
            if (round % 2 == 0) ours.push_back(FirstSoundMs({"./veltra"}, folder));
            peer.push_back(FirstSoundMs(c.peer, folder));
            if (round % 2 == 1) ours.push_back(FirstSoundMs({"./veltra"}, folder));
        }
        const bench::TSpread ourMs = bench::Spread(ours);
        const bench::TSpread peerMs = bench::Spread(peer);
        const bench::TSpread ratio = bench::RatioSpread(ours, peer);
        const bool measured = ourMs.Low >= 0 && peerMs.Low >= 0;
        bench::Row(std::string(c.what) + ": exec to first sound, ours / peer",
                   measured ? bench::Show(ratio, 2) : "n/a (no sound came)", "<= 3",
                   measured && ratio.Median <= 3);
        bench::Row(std::string("  ") + c.what + ": ours (ms)", bench::Show(ourMs, 1), "<= 100",
                   measured && ourMs.Median <= 100);
        bench::Info(std::string("  ") + c.what + ": peer (ms)", bench::Show(peerMs, 1));
    }
    std::filesystem::remove_all(folder);
    return 0;
}
