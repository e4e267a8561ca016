#include "shell/settingsdlg.h"

#include <string>

#include "audio/music.h"
#include "audio/opendialog.h"
#include "settings/commons.h"
#include "shell/apply.h"
#include "shell/frame.h"
#include "utils/filename.h"
#include "utils/format.h"

using namespace dialogs;

namespace {

// The edit box of the template holds at most 255 characters.
constexpr size_t MaxFileNameLength = 255;
// Scroll codes from "line up" to "end of tracking" move a trackbar.
constexpr uint16_t LastTrackbarCode = TB_ENDTRACK;

uint16_t LowWord(uintptr_t value) { return static_cast<uint16_t>(value & 0xFFFF); }
uint16_t HighWord(uintptr_t value) { return static_cast<uint16_t>((value >> 16) & 0xFFFF); }

void ShowVolumeLabel(DialogView& dialog, int32_t volume) {
    dialog.SetItemText(IdVolumeLabel, Format("Volume (%d%%)", {volume}));
}

void ShowTraceLabel(DialogView& dialog, int32_t trace) {
    dialog.SetItemText(IdTraceLabel, Format("Trace (%d)", {trace}));
}

void InitDialog(DialogView& dialog) {
    dialog.SetItemText(IdFileEdit, Settings.FileName);
    dialog.CheckButton(IdAutoPlay, Settings.AutoPlay);
    dialog.CheckButton(IdSound, Settings.EnableSound);
    dialog.CheckButton(IdShowStars, Settings.ShowStars);
    dialog.CheckButton(IdShowTime, Settings.ShowTime);
    dialog.CheckButton(IdShowFPS, Settings.ShowFPS);
    dialog.CheckButton(IdAutoHide, Settings.AutoHide);
    dialog.CheckButton(IdRandomColor, Settings.RandomColor);
    dialog.CheckButton(IdPoints, !Settings.Mode);
    dialog.CheckButton(IdTriangles, Settings.Mode);

    dialog.SetTrackbarRange(IdVolume, 0, 100);
    dialog.SetTrackbarTicFreq(IdVolume, 10);
    dialog.SetTrackbarPageSize(IdVolume, 10);
    dialog.SetTrackbarPos(IdVolume, Settings.VolumeMusic);
    ShowVolumeLabel(dialog, Settings.VolumeMusic);
    dialog.EnableItem(IdVolume, Settings.EnableSound);

    dialog.SetTrackbarRange(IdTrace, 0, 20);
    dialog.SetTrackbarPageSize(IdTrace, 5);
    dialog.SetTrackbarPos(IdTrace, Settings.Trace);
    ShowTraceLabel(dialog, Settings.Trace);

    // Made last: setting the edit text above already raised EN_CHANGE.
    WorkSettings = Settings;
}

// The field of WorkSettings that a check box edits, or nullptr.
bool* CheckBoxField(int id) {
    switch (id) {
        case IdAutoPlay:
            return &WorkSettings.AutoPlay;
        case IdSound:
            return &WorkSettings.EnableSound;
        case IdShowStars:
            return &WorkSettings.ShowStars;
        case IdShowTime:
            return &WorkSettings.ShowTime;
        case IdShowFPS:
            return &WorkSettings.ShowFPS;
        case IdAutoHide:
            return &WorkSettings.AutoHide;
        case IdRandomColor:
            return &WorkSettings.RandomColor;
        default:
            return nullptr;
    }
}

// Typing changes the file only once the text names an existing file.
void FileEditChanged(DialogView& dialog) {
    std::string text = dialog.GetItemText(IdFileEdit);
    if (text.size() > MaxFileNameLength) text.resize(MaxFileNameLength);
    if (FileExists(text)) WorkSettings.FileName = text;
}

void Browse(DialogView& dialog) {
    OpenDialog.Owner = dialog.Handle();
    if (!OpenDialog.Execute()) return;
    dialog.SetItemText(IdFileEdit, OpenDialog.FileName);
    WorkSettings.FileName = OpenDialog.FileName;
}

// Also what the caption's close button does: the previewed volume is put back, so
// the level heard always matches Settings.VolumeMusic once the dialog is gone.
void Cancel(DialogView& dialog) {
    ApplyVolume(Settings);
    dialog.EndDialog(0);
}

void Accept(DialogView& dialog) {
    ApplySettings();
    Settings = WorkSettings;
    dialog.EndDialog(0);
}

void Command(DialogView& dialog, int id, uint16_t notification) {
    if (bool* field = CheckBoxField(id)) {
        *field = dialog.IsButtonChecked(id);
        if (id == IdSound) dialog.EnableItem(IdVolume, WorkSettings.EnableSound);
        return;
    }
    switch (id) {
        case IdPoints:
            WorkSettings.Mode = !dialog.IsButtonChecked(IdPoints);
            break;
        case IdTriangles:
            WorkSettings.Mode = dialog.IsButtonChecked(IdTriangles);
            break;
        case IdFileEdit:
            if (notification == EN_CHANGE) FileEditChanged(dialog);
            break;
        case IdBrowse:
            Browse(dialog);
            break;
        case IDOK:
            Accept(dialog);
            break;
        case IDCANCEL:
            Cancel(dialog);
            break;
        default:
            break;
    }
}

void Scroll(DialogView& dialog, int id) {
    if (id == IdVolume) {
        WorkSettings.VolumeMusic = dialog.GetTrackbarPos(IdVolume);
        ShowVolumeLabel(dialog, WorkSettings.VolumeMusic);
        ApplyVolume(WorkSettings);
    } else if (id == IdTrace) {
        WorkSettings.Trace = dialog.GetTrackbarPos(IdTrace);
        ShowTraceLabel(dialog, WorkSettings.Trace);
    }
}

}  // namespace

bool SettingsDlgProc(DialogView& dialog, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
        case WM_INITDIALOG:
            InitDialog(dialog);
            return true;
        case WM_COMMAND:
            Command(dialog, LowWord(wParam), HighWord(wParam));
            break;
        case WM_HSCROLL:
            if (LowWord(wParam) <= LastTrackbarCode) Scroll(dialog, static_cast<int>(lParam));
            break;
        case WM_CLOSE:
            Cancel(dialog);
            break;
        default:
            break;
    }
    return false;
}

void ApplySettings() {
    const TSettings& w = WorkSettings;
    const TSettings& s = Settings;
    if (w.VolumeMusic != s.VolumeMusic && w.EnableSound) ApplyVolume(w);
    if (w.FileName != s.FileName && w.EnableSound) LoadMusic(w.FileName, w.AutoPlay);
    ApplyAutoPlay(w);
    ApplyAutoHide(w);
    ApplySound(w);
    ApplyShowStars(w);
    ApplyShowFPS(w);
    ApplyShowTime(w);
    ApplyMode(w);
    ApplyRandomColor(w);
    ApplyTrace(w);
}

bool ShowSettingsDialog() {
    return RunDialog(WindowHandle, SettingsDialogTemplate(), SettingsDlgProc) >= 0;
}
