// The sound server's own word on the default sink's mute switch, asked with its
// command-line client, for tests that check what the player did to it.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#include "support/command_output.h"

// Runs pactl against the private server (not one PULSE_SERVER may point this process
// at), its output dropped; true when it succeeded.
inline bool Pactl(const std::string& arguments) {
    return std::system(("env -u PULSE_SERVER pactl " + arguments + " >/dev/null").c_str()) == 0;
}

// The default sink's switch, or that of the sink with the given name.
inline std::optional<bool> PactlSaysMuted(const std::string& sink = "@DEFAULT_SINK@") {
    const std::string text = CommandOutput("env -u PULSE_SERVER pactl get-sink-mute " + sink);
    if (text.rfind("Mute: yes", 0) == 0) return true;
    if (text.rfind("Mute: no", 0) == 0) return false;
    return std::nullopt;
}

inline bool PactlSetMute(bool muted) {
    return Pactl(std::string("set-sink-mute @DEFAULT_SINK@ ") + (muted ? "1" : "0"));
}
