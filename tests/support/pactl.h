// The sound server's own word on the default sink's mute switch, asked with its
// command-line client, for tests that check what the player did to it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

inline std::optional<bool> PactlSaysMuted() {
    FILE* pipe = popen("env -u PULSE_SERVER pactl get-sink-mute @DEFAULT_SINK@ 2>/dev/null", "r");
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
