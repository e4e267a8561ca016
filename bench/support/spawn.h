// Other programs run by the benches: started from an argument list with their environment
// changed for them, their output thrown away or handed on, in a folder of their own when
// asked; their end waited for, with the CPU time they and their threads used.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace bench {

struct TSpawn {
    std::vector<std::string> Argv;      // Argv[0] is looked for on PATH when it has no "/"
    std::vector<std::string> SetEnv;    // "NAME=value", in place of NAME's own entry
    std::vector<std::string> UnsetEnv;  // names left out of the environment
    bool Quiet = true;                  // standard output and error go to /dev/null
    int Output = -1;                    // the child's standard output when >= 0
    std::string Folder;                 // the working folder; empty for this one
};

struct TEnded {
    bool Exited = false;  // ended by exit() rather than a signal
    int Code = -1;        // its exit code when it exited
    double CpuSeconds = 0;

    bool Succeeded() const { return Exited && Code == 0; }
};

// This process's environment with the spawn's entries set and removed.
inline std::vector<std::string> SpawnEnvironment(const TSpawn& spawn) {
    auto named = [](const std::string& entry, const std::string& name) {
        return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
               entry[name.size()] == '=';
    };
    std::vector<std::string> result;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool dropped = false;
        for (const std::string& name : spawn.UnsetEnv) dropped = dropped || named(entry, name);
        for (const std::string& set : spawn.SetEnv) {
            dropped = dropped || named(entry, set.substr(0, set.find('=')));
        }
        if (!dropped) result.push_back(entry);
    }
    result.insert(result.end(), spawn.SetEnv.begin(), spawn.SetEnv.end());
    return result;
}

// The started process; -1 when it could not be started.
inline pid_t Spawn(const TSpawn& spawn) {
    if (spawn.Argv.empty()) return -1;
    std::vector<std::string> environment = SpawnEnvironment(spawn);
    std::vector<char*> argv, envp;
    for (const std::string& a : spawn.Argv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (spawn.Quiet) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    if (spawn.Output >= 0) posix_spawn_file_actions_adddup2(&actions, spawn.Output, 1);
    if (!spawn.Folder.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, spawn.Folder.c_str());
    }
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : pid;
}

inline TEnded EndedFrom(int status, const rusage& usage) {
    TEnded ended;
    ended.Exited = WIFEXITED(status);
    if (ended.Exited) ended.Code = WEXITSTATUS(status);
    ended.CpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return ended;
}

// Waits for the process to end.
inline TEnded WaitForEnd(pid_t pid) {
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return {};
    return EndedFrom(status, usage);
}

// True once the process has ended, false while it runs. The first call that finds it
// ended waits for it (and fills `ended`); later calls find no such child and say true.
inline bool HasEnded(pid_t pid, TEnded* ended = nullptr) {
    int status = 0;
    rusage usage{};
    const pid_t found = wait4(pid, &status, WNOHANG, &usage);
    if (found == 0) return false;
    if (found == pid && ended) *ended = EndedFrom(status, usage);
    return true;
}

// Asks the process to end, as a logout does, and waits for it; one that has not ended
// within the grace time is killed.
inline void EndProgram(pid_t pid, std::chrono::milliseconds grace = std::chrono::seconds(5)) {
    if (pid <= 0 || HasEnded(pid)) return;
    kill(pid, SIGTERM);
    const auto limit = std::chrono::steady_clock::now() + grace;
    while (std::chrono::steady_clock::now() < limit) {
        if (HasEnded(pid)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::fprintf(stderr, "process %d did not end on SIGTERM; killed\n", static_cast<int>(pid));
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

}  // namespace bench
