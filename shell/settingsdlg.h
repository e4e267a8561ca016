// The settings dialog's behaviour: the controls edit WorkSettings, the volume slider
// is heard at once, and OK pushes the changes into the running system.
#pragma once

#include <cstdint>

#include "platform/dialogs/dialog.h"
#include "settings/settingslayout.h"

bool SettingsDlgProc(dialogs::DialogView& dialog, uint32_t message, uintptr_t wParam,
                     intptr_t lParam);

// Pushes WorkSettings into the audio part, the navigation panel and the scene,
// comparing it with Settings, which still holds the values from before the dialog.
void ApplySettings();

// The F9 command: the dialog, modal over WindowHandle. False when it could not be shown.
bool ShowSettingsDialog();
