// A dialog view without a toolkit: the controls are plain records by id, and the
// test plays the user by clicking, typing and sliding, which sends the messages a
// real dialog would send to the procedure.
#pragma once

#include <map>
#include <string>

#include "platform/dialogs/dialog.h"

// The user's methods update a control's record first and then call the procedure directly, so the
// handler already sees the new state and has finished when the method returns.
class FakeDialogView : public dialogs::DialogView {
public:
    struct Control {
        std::string Text;
        bool Checked = false;
        bool Enabled = true;
        int Minimum = 0;
        int Maximum = 0;
        int TicFreq = 0;
        int PageSize = 0;
        int Position = 0;
    };

    explicit FakeDialogView(dialogs::DialogProc procedure) : Procedure(std::move(procedure)) {}

    // Call this before playing the user: the constructor sends nothing, and the procedure fills
    // the controls on this message.
    bool Init() { return Procedure(*this, dialogs::WM_INITDIALOG, 0, 0); }

    // A check box flips; a radio button becomes the checked one of its pair.
    void Click(int id) {
        // Assigning both from the id keeps exactly one checked; flipping would let a second click
        // on Points leave neither.
        if (id == Points || id == Triangles) {
            Controls[Points].Checked = id == Points;
            Controls[Triangles].Checked = id == Triangles;
        } else if (id != dialogs::IDOK && id != dialogs::IDCANCEL && id != Browse) {
            Controls[id].Checked = !Controls[id].Checked;
        }
        Procedure(*this, dialogs::WM_COMMAND, static_cast<uintptr_t>(id), 0);
    }
    void Type(int id, const std::string& text) { SetItemText(id, text); }
    // The message carries only the code and the id, so the position must be stored before the
    // procedure asks for it. It is not clamped to the range.
    void Slide(int id, int position, uint16_t code = dialogs::TB_THUMBTRACK) {
        Controls[id].Position = position;
        Procedure(*this, dialogs::WM_HSCROLL, code, id);
    }
    void CloseBox() { Procedure(*this, dialogs::WM_CLOSE, 0, 0); }

    void SetItemText(int id, const std::string& text) override {
        Controls[id].Text = text;
        // The notice goes out for the procedure's own changes too, so filling the file box while
        // opening calls the procedure again from within itself. The id lies in the low 16 bits,
        // the notification code above them.
        if (id == FileEdit)
            Procedure(*this, dialogs::WM_COMMAND,
                      static_cast<uintptr_t>(id) | static_cast<uintptr_t>(dialogs::EN_CHANGE) << 16,
                      0);
    }
    std::string GetItemText(int id) const override { return Get(id).Text; }
    void CheckButton(int id, bool checked) override { Controls[id].Checked = checked; }
    bool IsButtonChecked(int id) const override { return Get(id).Checked; }
    void EnableItem(int id, bool enabled) override { Controls[id].Enabled = enabled; }
    bool IsItemEnabled(int id) const override { return Get(id).Enabled; }
    void SetTrackbarRange(int id, int minimum, int maximum) override {
        Controls[id].Minimum = minimum;
        Controls[id].Maximum = maximum;
    }
    void SetTrackbarTicFreq(int id, int frequency) override { Controls[id].TicFreq = frequency; }
    void SetTrackbarPageSize(int id, int pageSize) override { Controls[id].PageSize = pageSize; }
    void SetTrackbarPos(int id, int position) override { Controls[id].Position = position; }
    int GetTrackbarPos(int id) const override { return Get(id).Position; }
    uintptr_t Handle() const override { return 77; }
    // Only records the ending; the controls stay readable afterwards.
    void EndDialog(int result) override {
        Ended = true;
        Result = result;
    }

    // Returns a copy, which does not follow later changes; an unknown id gives an untouched
    // control.
    Control Get(int id) const {
        auto found = Controls.find(id);
        return found == Controls.end() ? Control{} : found->second;
    }

    // These must equal the dialog's own ids: otherwise typing a path would send no notice and the
    // radio buttons would flip like check boxes.
    static constexpr int FileEdit = 4112;
    static constexpr int Browse = 4128;
    static constexpr int Points = 4288;
    static constexpr int Triangles = 4304;

    dialogs::DialogProc Procedure;
    std::map<int, Control> Controls;
    bool Ended = false;
    // Differs from the 0 of a cancelled dialog, so one that never ended can be told apart.
    int Result = -1;
};
