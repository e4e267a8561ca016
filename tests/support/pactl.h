// The sound server's own word on the default sink's mute switch, asked with its
// command-line client, for tests that check what the player did to it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

// The default sink's switch, or that of the sink with the given name.
inline std::optional<bool> PactlSaysMuted(const std::string& sink = "@DEFAULT_SINK@") {
    const std::string command = "env -u PULSE_SERVER pactl get-sink-mute " + sink + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return std::nullopt;
    char line[128] = {};
    std::string text = fgets(line, sizeof line, pipe) ? line : "";
    pclose(pipe);
    if (text.rfind("Mute: yes", 0) == 0) return true;
    if (text.rfind("Mute: no", 0) == 0) return false;
    return std::nullopt;
}

inline bool PactlSetMute(bool muted) {
    std::string command = std::string("env -u PULSE_SERVER pactl set-sink-mute @DEFAULT_SINK@ ") +
                          (muted ? "1" : "0");
    return std::system(command.c_str()) == 0;
}
