#include "audio/speaker.h"

#include <map>
#include <string>

#include "platform/mixer/mixer.h"

bool SpeakerMuted = false;
bool SavedSpeakerMute = false;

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

void SaveSpeakerMute() {
    FirstStates.clear();
    bool muted = true;  // counts as muted; nothing to restore
    mixer::SinkMute state;
    if (mixer::ReadDefaultSink(state)) {
        RememberFirstState(state);
        muted = state.Muted;
    }
    SavedSpeakerMute = muted;
    SpeakerMuted = muted;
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

void ToggleSpeakerMute() {
    SpeakerMuted = !SpeakerMuted;
    SetSpeakerMute(SpeakerMuted);
}
