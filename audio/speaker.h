// The system speakers' mute switch (the default sink of the sound server).
#pragma once

// True when muted, and also when the switch cannot be read.
bool GetSpeakerMute();
// Does nothing when the switch cannot be found.
void SetSpeakerMute(bool mute);
