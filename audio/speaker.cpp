#include "audio/speaker.h"

#include <map>
#include <string>

#include "platform/mixer/mixer.h"

namespace {

// The state each sink had before the player first touched it, by sink name: the
// sink read at start-up, then every sink the speaker button changed.
std::map<std::string, bool> FirstStates;

void RememberFirstState(const mixer::SinkMute& state) {
    FirstStates.emplace(state.Sink, state.Muted);  // keeps an earlier entry
}

}  // namespace

bool GetSpeakerMute() {
    bool muted = true;  // a switch that cannot be read counts as muted
    if (!mixer::ReadDefaultSinkMute(muted)) return true;
    return muted;
}

bool SaveSpeakerMute() {
    FirstStates.clear();
    mixer::SinkMute state;
    if (!mixer::ReadDefaultSink(state)) return true;  // counts as muted; nothing to restore
    RememberFirstState(state);
    return state.Muted;
}

void SetSpeakerMute(bool mute) {
    mixer::SinkMute state;
    if (!mixer::ReadDefaultSink(state)) return;
    RememberFirstState(state);
    mixer::WriteSinkMute(state.Sink, mute);  // nobody acts on a refused write
}

void RestoreSpeakerMute() {
    for (const auto& [sink, muted] : FirstStates) mixer::WriteSinkMute(sink, muted);
    FirstStates.clear();
}
