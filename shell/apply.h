// Pushing settings into the running program: one function for each kind of change
// (the settings table's effects), called by start-up, the key and desktop commands and
// the settings dialog's OK alike, so a setting has the same effect whichever way it
// changes. Each reads the record it is given (Settings, or the dialog's WorkSettings).
#pragma once

#include "settings/commons.h"
#include "settings/settingstable.h"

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
// The desktop's sound is recorded while listening is on (and the mode is turned off
// again when no sound server answers).
void ApplyListen(const TSettings& settings);

// The function of an effect; does nothing for TSettingEffect::None.
void ApplyEffect(TSettingEffect effect, const TSettings& settings);

// Start-up: the settings that objects show are copied into the objects just created.
// The transport's settings are not applied here: the music was loaded by their rules.
void ApplyShownSettings(const TSettings& settings);
