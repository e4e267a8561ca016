// A recording of the test sink's monitor (parec, in 5 ms pieces) that notes when each
// piece arrived, so that a frame of it can be put on the bench's clock: the time a frame
// was heard comes out a few milliseconds late, never early.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "bench/support/table.h"

namespace bench {

constexpr int SinkRate = 44100;

class TSinkRecorder {
public:
    TSinkRecorder() {
        int out[2];
        if (pipe(out) != 0) return;
        Pid = fork();
        if (Pid == 0) {
            dup2(out[1], 1);
            close(out[0]);
            close(out[1]);
            execlp("parec", "parec", "-d", "speakers.monitor", "--format=s16le", "--rate=44100",
                   "--channels=2", "--raw", "--latency-msec=5", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        Fd = out[0];
        Reader = std::thread([this] { Read(); });
    }
    ~TSinkRecorder() {
        if (Pid > 0) {
            kill(Pid, SIGTERM);
            waitpid(Pid, nullptr, 0);
        }
        if (Reader.joinable()) Reader.join();
        if (Fd >= 0) close(Fd);
    }
    TSinkRecorder(const TSinkRecorder&) = delete;
    TSinkRecorder& operator=(const TSinkRecorder&) = delete;

    size_t Frames() {
        std::lock_guard<std::mutex> guard(Lock);
        return Samples.size() / 2;
    }
    // Waits until frames are recorded in all; false when they do not come in time.
    bool WaitForFrames(size_t frames, std::chrono::milliseconds limit) {
        const auto end = Clock::now() + limit;
        while (Frames() < frames) {
            if (Clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    bool WaitFor(double seconds) {
        const auto frames = static_cast<size_t>(seconds * SinkRate);
        const auto limit = std::chrono::milliseconds(static_cast<int>(seconds * 1000) + 10000);
        return WaitForFrames(Frames() + frames, limit);
    }
    // When frame was heard: when the piece holding it arrived, less the frames after it.
    Clock::time_point TimeOf(size_t frame) {
        std::lock_guard<std::mutex> guard(Lock);
        for (const auto& [end, arrived] : Marks) {
            if (end > frame) {
                return arrived -
                       std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                           static_cast<double>(end - 1 - frame) / SinkRate));
            }
        }
        return Clock::time_point::max();
    }
    // The first frame heard at or after moment.
    size_t FrameAt(Clock::time_point moment) {
        std::lock_guard<std::mutex> guard(Lock);
        size_t start = 0;
        for (const auto& [end, arrived] : Marks) {
            if (arrived >= moment) {
                const double early = std::chrono::duration<double>(arrived - moment).count();
                const auto back = static_cast<size_t>(early * SinkRate);
                return std::max(start, end - 1 - std::min(end - 1, back));
            }
            start = end;
        }
        return Samples.size() / 2;
    }
    // The left channel from frame first on.
    std::vector<short> Left(size_t first) {
        std::lock_guard<std::mutex> guard(Lock);
        std::vector<short> left;
        for (size_t i = 2 * first; i < Samples.size(); i += 2) left.push_back(Samples[i]);
        return left;
    }

private:
    void Read() {
        // A read may end inside a frame: the rest of it comes with the next one.
        std::vector<char> bytes;
        char block[8192];
        for (;;) {
            const ssize_t got = read(Fd, block, sizeof block);
            if (got <= 0) return;
            const auto arrived = Clock::now();
            bytes.insert(bytes.end(), block, block + got);
            const size_t whole = bytes.size() / 4 * 4;
            std::lock_guard<std::mutex> guard(Lock);
            const size_t at = Samples.size();
            Samples.resize(at + whole / 2);
            std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(whole),
                      reinterpret_cast<char*>(Samples.data() + at));
            bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(whole));
            Marks.emplace_back(Samples.size() / 2, arrived);
        }
    }

    pid_t Pid = -1;
    int Fd = -1;
    std::thread Reader;
    std::mutex Lock;
    std::vector<short> Samples;  // stereo
    std::vector<std::pair<size_t, Clock::time_point>> Marks;
};

}  // namespace bench
