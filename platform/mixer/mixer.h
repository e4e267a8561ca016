// The mute switch of the sound server's default sink (PulseAudio, or PipeWire
// through its PulseAudio service), read and set over libpulse.
#pragma once

#include <string>

namespace mixer {

// Each call connects, asks and disconnects, and gives up after about two seconds,
// so a hung server never hangs the player. No server is ever started by us.

// False when no server or no default sink answered; muted is then left alone.
bool ReadDefaultSinkMute(bool& muted);
// False when no server or no default sink answered, or the server refused.
bool WriteDefaultSinkMute(bool muted);

// The default sink by name, with its mute switch.
struct SinkMute {
    std::string Sink;
    bool Muted = false;
};
// False when no server or no default sink answered; state is then left alone.
bool ReadDefaultSink(SinkMute& state);
// Sets the switch of the sink with that name; false when it is gone, no server
// answered or the server refused.
bool WriteSinkMute(const std::string& sink, bool muted);

}  // namespace mixer
