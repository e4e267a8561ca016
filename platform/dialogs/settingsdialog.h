// The settings dialog window on GTK 3: its controls carry the numeric ids of the
// dialog template, and every user action reaches a dialog procedure as a message.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/dialogs/msgbox.h"

// The control ids of the settings dialog, as its template numbers them.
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

namespace dialogs {

// Messages a dialog procedure receives.
constexpr uint32_t WM_CLOSE = 0x0010;       // the caption's close button
constexpr uint32_t WM_INITDIALOG = 0x0110;  // once, before the dialog is shown
constexpr uint32_t WM_COMMAND = 0x0111;     // wParam: control id | notification << 16
constexpr uint32_t WM_HSCROLL = 0x0114;     // wParam: scroll code; lParam: trackbar id

// Notification codes in the high half of a WM_COMMAND's wParam.
constexpr uint16_t BN_CLICKED = 0;
constexpr uint16_t EN_CHANGE = 0x0300;

// Scroll codes of WM_HSCROLL; a slider moved with the mouse or keys sends TB_THUMBTRACK
// while it moves and TB_ENDTRACK when it stops.
constexpr uint16_t TB_THUMBTRACK = 5;
constexpr uint16_t TB_ENDTRACK = 8;

// IDOK (1) comes with the message boxes.
constexpr int IDCANCEL = 2;

// Control state by id, as a dialog procedure sees it. Setting a check box or a
// slider position sends no message; setting an edit box's text sends EN_CHANGE.
class DialogView {
public:
    virtual ~DialogView() = default;
    virtual void SetItemText(int id, const std::string& text) = 0;
    virtual std::string GetItemText(int id) const = 0;
    virtual void CheckButton(int id, bool checked) = 0;
    virtual bool IsButtonChecked(int id) const = 0;
    virtual void EnableItem(int id, bool enabled) = 0;
    virtual bool IsItemEnabled(int id) const = 0;
    virtual void SetTrackbarRange(int id, int minimum, int maximum) = 0;
    virtual void SetTrackbarTicFreq(int id, int frequency) = 0;
    virtual void SetTrackbarPageSize(int id, int pageSize) = 0;
    virtual void SetTrackbarPos(int id, int position) = 0;
    virtual int GetTrackbarPos(int id) const = 0;
    // An owner value for dialogs opened on top of this one.
    virtual uintptr_t Handle() const = 0;
    // Closes the dialog once the procedure returns; RunSettingsDialog gives result.
    virtual void EndDialog(int result) = 0;
};

// The dialog procedure: true for WM_INITDIALOG, false for every other message.
using DialogProc =
    std::function<bool(DialogView& dialog, uint32_t message, uintptr_t wParam, intptr_t lParam)>;

// Shows the settings dialog modally, centred, until the procedure calls EndDialog;
// returns that result, or -1 when no dialog could be shown (no display, or the
// layout resource is missing or broken: the reason goes to standard error).
int RunSettingsDialog(uintptr_t owner, DialogProc procedure);

// Test hook: when set, RunSettingsDialog calls it instead of showing anything.
using SettingsDialogHook = std::function<int(uintptr_t owner, DialogProc procedure)>;
void SetSettingsDialogHook(SettingsDialogHook hook);

}  // namespace dialogs
