// The CPU time the kernel counts for a process or a thread, read from its /proc stat file
// or from a CPU-time clock, and the process id of the sound server the bench runs against.
#pragma once

#include <dirent.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace bench {

// CPU seconds (user + system) in a stat file (/proc/PID/stat, /proc/self/task/TID/stat);
// nothing when the file cannot be read.
inline std::optional<double> StatCpuSeconds(const std::string& statPath) {
    std::ifstream stat(statPath);
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    // Fields after the ")" that closes the name: state is field 3, utime 14, stime 15.
    std::vector<std::string> fields;
    std::string field;
    for (char c : text.substr(close + 2)) {
        if (c == ' ') {
            fields.push_back(field);
            field.clear();
        } else {
            field += c;
        }
    }
    if (fields.size() < 13) return std::nullopt;
    return (std::stod(fields[11]) + std::stod(fields[12])) / sysconf(_SC_CLK_TCK);
}

// CPU seconds a CPU-time clock (CLOCK_PROCESS_CPUTIME_ID, a thread's clock) has counted.
inline double ClockCpuSeconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Calls read(folder of a thread) for every thread of pid and adds up what they give.
template <typename Read>
double SumOverThreads(pid_t pid, Read read) {
    double total = 0;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* folder = opendir(tasks.c_str());
    if (!folder) return 0;
    while (const dirent* task = readdir(folder)) {
        if (task->d_name[0] != '.') total += read(tasks + "/" + task->d_name);
    }
    closedir(folder);
    return total;
}

// CPU seconds of every thread of a process, to the nanosecond (the scheduler's own count).
inline double SchedulerCpuSeconds(pid_t pid) {
    return SumOverThreads(pid, [](const std::string& task) {
        std::ifstream schedstat(task + "/schedstat");
        double nanoseconds = 0;
        schedstat >> nanoseconds;
        return nanoseconds * 1e-9;
    });
}

// The private sound server's process, from the pid file tests/support/with-pulse writes
// (make bench runs every bench under it); nothing when there is none.
inline std::optional<long> SoundServerPid() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime) return std::nullopt;
    std::ifstream pidFile(std::string(runtime) + "/pulse.pid");
    long pid = 0;
    if (!(pidFile >> pid) || pid <= 0) return std::nullopt;
    return pid;
}

}  // namespace bench
