// Pushing settings into the running objects: one function for each kind of
// change, called by start-up, the keyboard toggles and the settings dialog's OK
// alike, so a setting has the same effect whichever way it changes. Each reads
// the record it is given (Settings, or the dialog's WorkSettings).
#pragma once

#include "settings/commons.h"

void ApplyShowStars(const TSettings& settings);  // the star field drawn or not
void ApplyShowFPS(const TSettings& settings);    // the frame-rate message
void ApplyShowTime(const TSettings& settings);   // the playing-time message
void ApplyMode(const TSettings& settings);       // points or triangles
void ApplyRandomColor(const TSettings& settings);
void ApplyTrace(const TSettings& settings);
// With auto-hide off, a hidden navigation panel starts sliding back in.
void ApplyAutoHide(const TSettings& settings);
// With auto-play on and the sound enabled, paused or stopped music goes on.
void ApplyAutoPlay(const TSettings& settings);
// With the sound disabled, the music stops.
void ApplySound(const TSettings& settings);
// The music is heard at the volume of the settings.
void ApplyVolume(const TSettings& settings);
