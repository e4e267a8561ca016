// The system speakers' mute switch (the default sink of the sound server).
#pragma once

extern bool SpeakerMuted;      // the mute state as the program believes it to be
extern bool SavedSpeakerMute;  // the state read at start-up, put back at exit

// True when muted, and also when the switch cannot be read.
bool GetSpeakerMute();
// Start-up: the switch as found becomes SavedSpeakerMute and the program's copy,
// SpeakerMuted (muted when it cannot be read). Remembers whether the read succeeded
// and which sink answered, for RestoreSpeakerMute.
void SaveSpeakerMute();
// Sets the switch of the current default sink, remembering the state each sink had
// before it was first changed. Does nothing when the switch cannot be found.
void SetSpeakerMute(bool mute);
// A click on the speaker icon: the program's copy flips and is written.
void ToggleSpeakerMute();
// End of the run: gives the sink read at start-up its saved state, and every other
// sink that SetSpeakerMute changed the state it had before, where they are still
// there. A start-up read that failed restores nothing of its own.
void RestoreSpeakerMute();
