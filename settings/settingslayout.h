// The settings dialog's layout: its controls, their ids, captions, places and ranges.
#pragma once

#include "platform/dialogs/dialog.h"

// The control ids of the settings dialog.
enum : int {
    IdFileEdit = 4112,
    IdBrowse = 4128,
    IdAutoPlay = 4144,
    IdSound = 4160,
    IdVolumeLabel = 4176,
    IdVolume = 4192,
    IdShowStars = 4208,
    IdShowTime = 4224,
    IdShowFPS = 4240,
    IdAutoHide = 4256,
    IdRandomColor = 4272,
    IdPoints = 4288,
    IdTriangles = 4304,
    IdTraceLabel = 4320,
    IdTrace = 4336,
};

// The file's edit box holds at most this many characters.
inline constexpr int FileNameLimit = 255;

// The groups "Music", "Common" and "Shape" over the OK and Cancel buttons, in tab
// order: the file's edit box first.
const dialogs::DialogTemplate& SettingsDialogTemplate();
