#include "audio/speaker.h"

#include "platform/mixer/mixer.h"
#include "settings/commons.h"

bool GetSpeakerMute() {
    bool muted = true;  // a switch that cannot be read counts as muted
    if (!mixer::ReadDefaultSinkMute(muted)) return true;
    return muted;
}

void SetSpeakerMute(bool mute) {
    mixer::WriteDefaultSinkMute(mute);  // nobody acts on a refused write
}

void SaveSpeakerMute() {
    SavedSpeakerMute = GetSpeakerMute();
    SpeakerMuted = SavedSpeakerMute;
}

void ToggleSpeakerMute() {
    SpeakerMuted = !SpeakerMuted;
    SetSpeakerMute(SpeakerMuted);
}

void RestoreSpeakerMute() { SetSpeakerMute(SavedSpeakerMute); }
