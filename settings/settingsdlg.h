// The settings dialog's behaviour: the controls edit WorkSettings, the volume slider
// is heard at once, and OK pushes the changes into the running system.
#pragma once

#include <cstdint>

#include "platform/dialogs/settingsdialog.h"

// Control ids of the dialog.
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

bool SettingsDlgProc(dialogs::DialogView& dialog, uint32_t message, uintptr_t wParam,
                     intptr_t lParam);

// Pushes WorkSettings into the audio part, the navigation panel and the scene,
// comparing it with Settings, which still holds the values from before the dialog.
void ApplySettings();

// The F9 command: the dialog, modal over WindowHandle. False when it could not be shown.
bool ShowSettingsDialog();
