#include "shell/settingsdlg.h"

#include <string>

#include "audio/music.h"
#include "audio/opendialog.h"
#include "settings/commons.h"
#include "shell/apply.h"
#include "shell/frame.h"
#include "shell/tracks.h"
#include "utils/filename.h"
#include "utils/format.h"
#include "utils/playlist.h"
#include "utils/words.h"

using namespace dialogs;

namespace {

// Scroll codes from "line up" to "end of tracking" move a trackbar.
constexpr uint16_t LastTrackbarCode = TB_ENDTRACK;

void ShowLabel(DialogView& dialog, const TSettingRow& row, int32_t value) {
    dialog.SetItemText(row.LabelControl, Format(row.LabelFormat, {value}));
}

// The control of a row shows the value the record holds.
void FillControl(DialogView& dialog, const TSettingRow& row, const TSettings& settings) {
    if (row.Text) {
        dialog.SetItemText(row.Control, settings.*row.Text);
    } else if (row.Flag) {
        const bool on = settings.*row.Flag;
        if (row.OffControl) dialog.CheckButton(row.OffControl, !on);
        dialog.CheckButton(row.Control, on);
    } else {
        const int32_t value = settings.*row.Number;
        dialog.SetTrackbarRange(row.Control, row.Range.Min, row.Range.Max);
        if (row.TickStep) dialog.SetTrackbarTicFreq(row.Control, row.TickStep);
        dialog.SetTrackbarPageSize(row.Control, row.PageStep);
        dialog.SetTrackbarPos(row.Control, value);
        ShowLabel(dialog, row, value);
    }
}

void InitDialog(DialogView& dialog) {
    for (const TSettingRow& row : SettingsTable())
        if (row.Control) FillControl(dialog, row, Settings);
    for (const TSettingRow& row : SettingsTable())
        if (row.EnablesControl) dialog.EnableItem(row.EnablesControl, Settings.*row.Flag);
    // Made last: setting the edit text above already raised EN_CHANGE.
    WorkSettings = Settings;
}

// Typing changes the file only once the text names an existing file.
void FileEditChanged(DialogView& dialog, const TSettingRow& row) {
    std::string text = dialog.GetItemText(row.Control);
    if (text.size() > FileNameLimit) text.resize(FileNameLimit);
    if (FileExists(text)) WorkSettings.*row.Text = text;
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

// A check box, a radio button or the edit box of a row: its field of WorkSettings
// follows the control. False when the control edits no row.
bool ReadBackControl(DialogView& dialog, int id, uint16_t notification) {
    for (const TSettingRow& row : SettingsTable()) {
        if (row.Flag && id == row.Control) {
            WorkSettings.*row.Flag = dialog.IsButtonChecked(id);
        } else if (row.Flag && row.OffControl && id == row.OffControl) {
            WorkSettings.*row.Flag = !dialog.IsButtonChecked(id);
        } else if (row.Text && id == row.Control) {
            if (notification == EN_CHANGE) FileEditChanged(dialog, row);
        } else {
            continue;
        }
        if (row.EnablesControl) dialog.EnableItem(row.EnablesControl, WorkSettings.*row.Flag);
        return true;
    }
    return false;
}

void Command(DialogView& dialog, int id, uint16_t notification) {
    if (ReadBackControl(dialog, id, notification)) return;
    switch (id) {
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

// A slider moved: its label follows, and the volume is heard at once.
void Scroll(DialogView& dialog, int id) {
    for (const TSettingRow& row : SettingsTable()) {
        if (!row.Number || row.Control != id) continue;
        WorkSettings.*row.Number = dialog.GetTrackbarPos(id);
        ShowLabel(dialog, row, WorkSettings.*row.Number);
        if (row.Effect == TSettingEffect::Volume) ApplyVolume(WorkSettings);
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
    // The volume and the file only when they changed, and not while the sound is off.
    if (w.VolumeMusic != s.VolumeMusic && w.EnableSound) ApplyVolume(w);
    if (w.FileName != s.FileName && PlaylistFormatOf(w.FileName) != PlaylistFormat::None) {
        // A playlist becomes the queue, as Ctrl+O makes it; the file kept for the next
        // start is a track, the one the queue loaded (or the old one).
        if (w.EnableSound) OpenPlaylist(w.FileName, w.AutoPlay);
        WorkSettings.FileName = s.FileName;
    } else if (w.FileName != s.FileName && w.EnableSound) {
        LoadMusic(w.FileName, w.AutoPlay);
    }
    for (const TSettingRow& row : SettingsTable())
        if (row.Control && row.Effect != TSettingEffect::Volume) ApplyEffect(row.Effect, w);
}

bool ShowSettingsDialog() {
    return RunDialog(WindowHandle, SettingsDialogTemplate(), SettingsDlgProc) >= 0;
}
