// Modal dialogs on GTK 3, built from a template the caller describes: each control
// carries the numeric id the template gives it, and every user action reaches a
// dialog procedure as a message.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/dialogs/msgbox.h"
#include "platform/window/window.h"

namespace dialogs {

// ---- Templates -------------------------------------------------------------------

enum class ControlKind {
    Group,          // a framed group captioned Text; the controls after it belong to it
    ButtonRow,      // the row of push buttons at the bottom, right-aligned
    Label,          // static text
    Edit,           // a one-line edit box: Width characters wide, at most Maximum long
    Button,         // a push button, Width pixels wide (0: as wide as its text)
    DefaultButton,  // the push button that Enter presses
    CheckBox,
    RadioButton,  // joins the radio buttons before it in the same group
    Slider,       // a horizontal trackbar from Minimum to Maximum
};

struct ControlTemplate {
    ControlKind Kind = ControlKind::Label;
    int Id = 0;  // 0: a control the procedure never addresses
    std::string Text;
    // The cell in its group's grid; controls sharing a cell stand side by side in it.
    int Row = 0;
    int Column = 0;
    int ColumnSpan = 1;
    bool EvenColumns = false;  // a group whose columns are all as wide
    int Width = 0;
    int Minimum = 0;
    int Maximum = 0;
};

// The controls in tab order; the first control that takes the focus has it first.
struct DialogTemplate {
    std::string Title;
    std::vector<ControlTemplate> Controls;
};

// ---- Messages --------------------------------------------------------------------

// Messages a dialog procedure receives; WM_CLOSE is the caption's close button.
using window::WM_CLOSE;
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
    // Closes the dialog once the procedure returns; RunDialog gives result.
    virtual void EndDialog(int result) = 0;
};

// The dialog procedure: true for WM_INITDIALOG, false for every other message.
using DialogProc =
    std::function<bool(DialogView& dialog, uint32_t message, uintptr_t wParam, intptr_t lParam)>;

// Shows the dialog of the template modally, centred, until the procedure calls
// EndDialog; returns that result, or -1 when no dialog could be shown (no display:
// the reason goes to standard error).
int RunDialog(uintptr_t owner, const DialogTemplate& layout, DialogProc procedure);

// Test hook: when set, RunDialog calls it instead of showing anything.
using DialogHook = std::function<int(uintptr_t owner, DialogProc procedure)>;
void SetDialogHook(DialogHook hook);

}  // namespace dialogs
