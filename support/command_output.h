// What a command prints, for tests and benchmarks that ask the system's tools (pactl)
// about the sound server; header only.
#pragma once

#include <cstdio>
#include <string>

// The command's standard output, all of it; what it says on its error output is dropped.
inline std::string CommandOutput(const std::string& command) {
    std::string said;
    if (FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        size_t got = 0;
        while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) said.append(buffer, got);
        pclose(pipe);
    }
    return said;
}
