// The system speakers' mute switch (the default sink of the sound server).
#pragma once

// True when muted, and also when the switch cannot be read.
bool GetSpeakerMute();
// Does nothing when the switch cannot be found.
void SetSpeakerMute(bool mute);

// Start-up: the switch as found becomes SavedSpeakerMute and the program's copy,
// SpeakerMuted.
void SaveSpeakerMute();
// A click on the speaker icon: the program's copy flips and is written.
void ToggleSpeakerMute();
// The end of the run: the switch goes back to the state found at start-up.
void RestoreSpeakerMute();
