// The CPU time the kernel counts for a process or a thread, read from its /proc stat file.
#pragma once

#include <unistd.h>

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

}  // namespace bench
