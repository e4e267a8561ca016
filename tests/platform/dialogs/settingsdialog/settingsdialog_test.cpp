/*
 * Runs the player's settings dialog through RunDialog while XdotoolUser presses the keys, and
 * checks which messages reach the dialog procedure. RecordingProcedure fills in the controls on
 * WM_INITDIALOG, then appends each later message to the fixture's Log together with the state of
 * the control it names. The result passed to EndDialog comes back from Run, so a test can tell OK
 * (7) from Cancel (3). The user must be created before Run, which blocks until the dialog has
 * ended, and is waited for afterwards. The last test opens no dialog: a hook answers in its place.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dialogs/dialog.h"
#include "platform/dialogs/gtk_init.h"
#include "settings/settingslayout.h"
#include "tests/shell/xdotool_user.h"

namespace {

using namespace dialogs;

// The dialog under test is built from the player's own settings template.
constexpr int FileEdit = IdFileEdit, AutoPlay = IdAutoPlay, Sound = IdSound,
              VolumeLabel = IdVolumeLabel, Volume = IdVolume;
constexpr int Points = IdPoints, Triangles = IdTriangles, Trace = IdTrace;

// What the procedure saw: each message with the state of the control it names.
struct Seen {
    uint32_t Message;
    // Stays 0 for a message that names no control, such as WM_CLOSE.
    int Id;
    // The notification code of a WM_COMMAND or the scroll code of a WM_HSCROLL.
    uint16_t Code;
    bool Checked;
    // Filled in for WM_HSCROLL only, just as Checked and Text are for WM_COMMAND only; otherwise
    // they keep 0, false and "".
    int Position;
    std::string Text;
};

// A procedure that sets the controls up as the player's does, records every message,
// and ends the dialog with 7 on OK and 3 on Cancel or the close box.
class RecordingProcedure {
public:
    bool operator()(DialogView& dialog, uint32_t message, uintptr_t wParam, intptr_t lParam) {
        if (message == WM_INITDIALOG) {
            dialog.SetItemText(FileEdit, "/music/a.xm");
            dialog.CheckButton(AutoPlay, false);
            dialog.CheckButton(Sound, true);
            dialog.CheckButton(Triangles, true);
            dialog.SetTrackbarRange(Volume, 0, 100);
            dialog.SetTrackbarTicFreq(Volume, 10);
            dialog.SetTrackbarPageSize(Volume, 10);
            dialog.SetTrackbarPos(Volume, 60);
            dialog.SetTrackbarRange(Trace, 0, 20);
            dialog.SetTrackbarPos(Trace, 20);
            dialog.SetItemText(VolumeLabel, "Volume (60%)");
            Log->clear();  // the edit box's EN_CHANGE from above is not of interest here
            // Read back through the dialog, not copied from the values set above, so the test sees
            // what the controls really hold. Points was never set and has to come out unchecked
            // beside Triangles.
            Initial = {dialog.IsButtonChecked(AutoPlay), dialog.IsButtonChecked(Sound),
                       dialog.IsButtonChecked(Points), dialog.IsButtonChecked(Triangles)};
            InitialVolume = dialog.GetTrackbarPos(Volume);
            InitialTrace = dialog.GetTrackbarPos(Trace);
            InitialLabel = dialog.GetItemText(VolumeLabel);
            return true;
        }
        Seen seen{message, 0, 0, false, 0, ""};
        if (message == WM_COMMAND) {
            // The low 16 bits carry the control's id and the high 16 bits the notification code:
            // 0x03000005 is code 0x0300 from control 5.
            seen.Id = static_cast<int>(wParam & 0xFFFF);
            seen.Code = static_cast<uint16_t>(wParam >> 16);
            seen.Checked = dialog.IsButtonChecked(seen.Id);
            seen.Text = dialog.GetItemText(seen.Id);
            // The message is still logged after EndDialog, so the OK or Cancel that ends the
            // dialog is in the Log as well.
            if (seen.Id == IDOK) dialog.EndDialog(7);
            if (seen.Id == IDCANCEL) dialog.EndDialog(3);
        } else if (message == WM_HSCROLL) {
            // Here lParam is the slider's id itself, where Windows would pass a window handle, and
            // the scroll code sits in the low half of wParam.
            seen.Id = static_cast<int>(lParam);
            seen.Code = static_cast<uint16_t>(wParam & 0xFFFF);
            seen.Position = dialog.GetTrackbarPos(seen.Id);
        } else if (message == WM_CLOSE) {
            dialog.EndDialog(3);
        }
        Log->push_back(seen);
        return false;
    }

    // Not owned. It must be set before the dialog starts, because WM_INITDIALOG already uses it;
    // Run does that.
    std::vector<Seen>* Log = nullptr;
    std::vector<bool> Initial;
    // -1 lies outside both slider ranges, so a WM_INITDIALOG that never came would show.
    int InitialVolume = -1;
    int InitialTrace = -1;
    std::string InitialLabel;
};

class GtkSettingsDialog : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(EnsureGtk()); }

    int Run(RecordingProcedure& procedure) {
        procedure.Log = &Log;
        return RunDialog(0, SettingsDialogTemplate(),
                         [&procedure](DialogView& d, uint32_t m, uintptr_t w, intptr_t l) {
                             return procedure(d, m, w, l);
                         });
    }

    std::vector<Seen> Log;
};

TEST_F(GtkSettingsDialog, ControlsTakeTheirStateQuietlyAndTheUserTogglesSlidesAndPressesOk) {
    RecordingProcedure procedure;
    // Tab order follows the template: edit box, "...", Auto play, Sound, volume slider.
    XdotoolUser user("Settings",
                     {"key --delay 150 Tab Tab space Tab Tab Left Left Page_Up Return"});
    EXPECT_EQ(Run(procedure), 7);
    EXPECT_TRUE(user.Wait());

    EXPECT_EQ(procedure.Initial, (std::vector<bool>{false, true, false, true}));
    EXPECT_EQ(procedure.InitialVolume, 60);
    EXPECT_EQ(procedure.InitialTrace, 20);
    EXPECT_EQ(procedure.InitialLabel, "Volume (60%)");

    // Nine keys make five messages: one click, three slider moves and OK. The four Tabs only move
    // the focus and must report nothing. The assertion stops the test before it indexes a shorter
    // log.
    ASSERT_EQ(Log.size(), 5u);
    EXPECT_EQ(Log[0].Message, WM_COMMAND);  // "Auto play" checked by the space bar
    EXPECT_EQ(Log[0].Id, AutoPlay);
    EXPECT_EQ(Log[0].Code, BN_CLICKED);
    EXPECT_TRUE(Log[0].Checked);
    for (size_t i = 1; i <= 3; ++i) {
        EXPECT_EQ(Log[i].Message, WM_HSCROLL);
        EXPECT_EQ(Log[i].Id, Volume);
        // Accepts any trackbar code up to the highest one; the positions below tell the moves
        // apart, going 60, 59, 58, 48.
        EXPECT_LE(Log[i].Code, TB_ENDTRACK);
    }
    EXPECT_EQ(Log[1].Position, 59);
    EXPECT_EQ(Log[2].Position, 58);
    EXPECT_EQ(Log[3].Position, 48);  // Page Up: a page of 10 to the left
    EXPECT_EQ(Log[4].Message, WM_COMMAND);
    EXPECT_EQ(Log[4].Id, IDOK);
}

TEST_F(GtkSettingsDialog, TypingInTheEditBoxReportsEveryChange) {
    RecordingProcedure procedure;
    // Ctrl+A selects the preset "/music/a.xm", so the typed text replaces it instead of being
    // added to it.
    XdotoolUser user("Settings", {"key ctrl+a", "type --delay 50 ab", "key Return"});
    EXPECT_EQ(Run(procedure), 7);
    EXPECT_TRUE(user.Wait());
    std::vector<std::string> texts;
    for (const Seen& s : Log)
        if (s.Message == WM_COMMAND && s.Id == FileEdit && s.Code == EN_CHANGE)
            texts.push_back(s.Text);
    // Calling back() on an empty vector is undefined, so the test has to stop here. How many
    // changes are reported is left open; only the last text is fixed.
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), "ab");
    EXPECT_EQ(Log.back().Id, IDOK);
}

TEST_F(GtkSettingsDialog, EscapeIsCancel) {
    RecordingProcedure procedure;
    XdotoolUser user("Settings", {"key Escape"});
    EXPECT_EQ(Run(procedure), 3);
    EXPECT_TRUE(user.Wait());
    // Exactly one message: Escape must arrive as the Cancel command alone, without a WM_CLOSE
    // after it.
    ASSERT_EQ(Log.size(), 1u);
    EXPECT_EQ(Log[0].Id, IDCANCEL);
}

TEST_F(GtkSettingsDialog, ChoosingPointsReportsOnlyTheButtonThatBecameChecked) {
    RecordingProcedure procedure;
    // From the trace slider backwards: Shift+Tab lands on the checked radio button.
    XdotoolUser user("Settings",
                     {"key --delay 150 shift+Tab shift+Tab shift+Tab shift+Tab Left Return"});
    EXPECT_EQ(Run(procedure), 7);
    EXPECT_TRUE(user.Wait());
    // Guards the index below, since size() - 2 is unsigned and would wrap around for a shorter
    // log. The last entry is OK, so the one before it is the radio button.
    ASSERT_GE(Log.size(), 2u);
    const Seen& radio = Log[Log.size() - 2];
    EXPECT_EQ(radio.Id, Points);
    EXPECT_TRUE(radio.Checked);
    // In GTK both buttons of a group signal a toggle when the choice moves; the one that lost its
    // check must not be passed on.
    for (const Seen& s : Log) EXPECT_NE(s.Id, Triangles);
}

TEST_F(GtkSettingsDialog, HookReplacesTheWindow) {
    uintptr_t owner = 0;
    SetDialogHook([&owner](uintptr_t o, DialogProc) {
        owner = o;
        return 42;
    });
    EXPECT_EQ(RunDialog(99, SettingsDialogTemplate(),
                        [](DialogView&, uint32_t, uintptr_t, intptr_t) { return false; }),
              42);
    EXPECT_EQ(owner, 99u);
    // The hook outlives this test and refers to the local variable owner, so it has to be removed
    // here. The checks above are EXPECTs, which let the test reach this line even when they fail.
    SetDialogHook(nullptr);
}

}  // namespace
