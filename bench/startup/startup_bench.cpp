// Start-up of the real player: from the moment the process is started to the first
// frame handed to the screen, with no music and with a five-minute mp3 that start-up
// prescans, against `mpg123 -t` decoding the same file to nothing; and the resident
// memory after 1000 frames. The player runs as a copy in a folder of its own, with its
// INI beside it; first_frame_probe, preloaded, notes when its first SwapBuffers returns.
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/spawn.h"
#include "bench/support/table.h"
#include "bench/support/windowmanager.h"
#include "support/fixtures.h"

namespace {

namespace fs = std::filesystem;

constexpr int Rounds = 7;
constexpr auto PollPeriod = std::chrono::milliseconds(1);
constexpr auto WaitLimit = std::chrono::seconds(60);

long long MonotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

std::map<std::string, long long> ReadProbe(const std::string& path) {
    std::map<std::string, long long> values;
    std::ifstream in(path);
    std::string key;
    long long value = 0;
    while (in >> key >> value) values[key] = value;
    return values;
}

// The program with its output shown, the entries added to its environment.
pid_t Spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnv) {
    bench::TSpawn program;
    program.Argv = arguments;
    program.SetEnv = extraEnv;
    program.Quiet = false;
    return bench::Spawn(program);
}

struct TRun {
    double StartMs = 0;  // process start to the first frame shown
    long RssKb = -1;     // after 1000 frames, when asked for
};

class TPlayerCopy {
public:
    TPlayerCopy(const fs::path& folder, const std::string& music) : Folder(folder) {
        fs::create_directories(folder);
        fs::copy_file(VELTRA_PLAYER, folder / "veltra", fs::copy_options::overwrite_existing);
        std::ofstream ini(folder / "veltra.ini");
        ini << "[Music]\nFile=" << music << "\n";
    }

    std::optional<TRun> Run(bool waitForRss) const {
        const std::string probe = (Folder / "probe.txt").string();
        fs::remove(probe);
        const long long start = MonotonicNanoseconds();
        const pid_t pid = Spawn({(Folder / "veltra").string()},
                                {"LD_PRELOAD=" VELTRA_PROBE, "VELTRA_PROBE_FILE=" + probe});
        if (pid < 0) return std::nullopt;
        const char* wanted = waitForRss ? "rss_kb" : "first_frame_ns";
        const auto limit = bench::Clock::now() + WaitLimit;
        std::map<std::string, long long> values;
        while (bench::Clock::now() < limit) {
            values = ReadProbe(probe);
            if (values.count(wanted)) break;
            if (bench::HasEnded(pid)) {
                std::fprintf(stderr, "startup_bench: the player ended before its first frames\n");
                return std::nullopt;
            }
            std::this_thread::sleep_for(PollPeriod);
        }
        // Ended as a window manager's close would.
        bench::EndProgram(pid);
        if (!values.count(wanted)) return std::nullopt;
        TRun run;
        run.StartMs = static_cast<double>(values["first_frame_ns"] - start) / 1e6;
        if (values.count("rss_kb")) run.RssKb = static_cast<long>(values["rss_kb"]);
        return run;
    }

private:
    fs::path Folder;
};

std::optional<double> Mpg123TestMs(const std::string& mp3) {
    const long long start = MonotonicNanoseconds();
    const pid_t pid = Spawn({"/usr/bin/mpg123", "-q", "-t", mp3}, {});
    if (pid < 0) return std::nullopt;
    if (!bench::WaitForEnd(pid).Succeeded()) return std::nullopt;
    return static_cast<double>(MonotonicNanoseconds() - start) / 1e6;
}

}  // namespace

int main() {
    const fs::path dir =
        fs::temp_directory_path() / ("veltra-startup-bench-" + std::to_string(getpid()));
    const std::string mp3 = (dir / "tone.mp3").string();
    fs::create_directories(dir);
    if (!fixtures::WriteTone(mp3, 300.0, 440.0, 0.5)) {
        std::fprintf(stderr, "startup_bench: could not write %s\n", mp3.c_str());
        return 1;
    }
    const TPlayerCopy silent(dir / "silent", "");
    const TPlayerCopy withMusic(dir / "music", mp3);

    // On a display without a window manager the window waits for a frame size that never
    // comes; measured first, for the record, and the rest under openbox as on a desktop.
    std::vector<double> bareMs;
    silent.Run(false);
    for (int r = 0; r < 3; ++r) {
        if (std::optional<TRun> run = silent.Run(false)) bareMs.push_back(run->StartMs);
    }
    std::optional<bench::TWindowManager> windowManager(std::in_place);
    if (!windowManager->WaitUntilRunning()) {
        std::fprintf(stderr, "startup_bench: openbox did not start\n");
        return 1;
    }

    // One run of each first, unmeasured: the files and libraries come into the page cache.
    if (!silent.Run(false) || !withMusic.Run(false) || !Mpg123TestMs(mp3)) {
        std::fprintf(stderr, "startup_bench: a first run failed\n");
        return 1;
    }
    std::vector<double> silentMs, musicMs, mpg123Ms, prescanMs, ratios;
    for (int r = 0; r < Rounds; ++r) {
        std::optional<TRun> a, b;
        std::optional<double> c;
        if (r % 2 == 0) {
            a = silent.Run(false);
            b = withMusic.Run(false);
            c = Mpg123TestMs(mp3);
        } else {
            c = Mpg123TestMs(mp3);
            b = withMusic.Run(false);
            a = silent.Run(false);
        }
        if (!a || !b || !c) {
            std::fprintf(stderr, "startup_bench: round %d failed\n", r);
            return 1;
        }
        silentMs.push_back(a->StartMs);
        musicMs.push_back(b->StartMs);
        mpg123Ms.push_back(*c);
        prescanMs.push_back(b->StartMs - a->StartMs);
        ratios.push_back((b->StartMs - a->StartMs) / *c);
    }
    const std::optional<TRun> longRun = silent.Run(true);

    windowManager.reset();

    bench::Header("start-up under openbox: process start to the first frame shown");
    const bench::TSpread silentSpread = bench::Spread(silentMs);
    bench::Row("start-up without music (ms)", bench::Show(silentSpread, 1), "< 250",
               silentSpread.Median < 250);
    bench::Info("start-up without music, no window manager (ms)",
                bench::Show(bench::Spread(bareMs), 1));
    bench::Info("start-up with a 5-minute mp3 prescanned (ms)",
                bench::Show(bench::Spread(musicMs), 1));
    bench::Info("prescan's share: with music - without (ms)",
                bench::Show(bench::Spread(prescanMs), 1));
    bench::Info("mpg123 -t on the same file, process included (ms)",
                bench::Show(bench::Spread(mpg123Ms), 1));
    const bench::TSpread ratio = bench::Spread(ratios);
    bench::Row("prescan / mpg123 -t", bench::Show(ratio), "<= 1.2", ratio.Median <= 1.2);
    if (longRun && longRun->RssKb > 0) {
        bench::Info("resident memory after 1000 frames, no music (MiB)",
                    bench::Show(longRun->RssKb / 1024.0, 1));
    } else {
        std::fprintf(stderr, "startup_bench: the 1000-frame run failed\n");
        fs::remove_all(dir);
        return 1;
    }
    fs::remove_all(dir);
    return 0;
}
