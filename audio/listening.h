// The listening mode: while it is on and the player's own music is not playing, the
// figure follows whatever the desktop plays (the default sink's monitor).
#pragma once

// Settings.Listen := on. While the program's audio runs (between BeginListening and
// EndListening) the recording follows at once; when no sound server answers, the reason
// goes to standard error and the mode stays off. Before start-up it only records the
// choice, so the command line can call it.
void SetListening(bool on);

// Start-up and shutdown: the recording runs only between these, and only while the mode
// is on. EndListening keeps Settings.Listen, so the mode is saved.
void BeginListening();
void EndListening();

// The frame's spectrum of the desktop's sound into fft (1024 magnitudes, as
// BASS_ChannelGetData with BASS_DATA_FFT2048 gives them) and whether that sound is
// above silence over the last half second. While nothing is recorded, fft is left as
// it was and the result is false.
bool DesktopSpectrum(float* fft);
