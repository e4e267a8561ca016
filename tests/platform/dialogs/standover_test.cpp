// Dialogs stand over the player's window: on a virtual X display with a real window of
// the player, the dialog's X window names it as the window it is transient for.
#include <gtest/gtest.h>

#include "platform/dialogs/gtk_init.h"
#include "platform/dialogs/parent.h"
#include "platform/window/window.h"
#include "tests/support/env_override.h"

// After GoogleTest: Xlib's macros (None, Bool) would break its headers.
#include <gdk/gdkx.h>

#include "tests/support/x_resources.h"

namespace {

// GTK gives its font DPI in 1024ths of a dot per inch, so 96 dpi is 98304.
constexpr int Dpi96 = 96 * 1024;

// The rows follow one rule: a DPI of at least 96 times the window scale is divided by that scale,
// and a smaller one is kept. At scale 2 the limit is 192, so 240 becomes 120 while 120 stays 120.
// The unset value -1 falls below the limit and passes through.
TEST(DialogText, ADpiThatHoldsTheWindowScaleIsTakenBackToOneScale) {
    const struct {
        const char* Why;
        int Dpi, WindowScale, Once;
    } cases[] = {
        {"no scale", Dpi96, 1, Dpi96},
        {"a 192-dpi font without a window scale stays", 2 * Dpi96, 1, 2 * Dpi96},
        {"a window scale of 2 at 96 dpi stays", Dpi96, 2, Dpi96},
        {"192 dpi and a window scale of 2 become 96 dpi", 2 * Dpi96, 2, Dpi96},
        {"288 dpi and a window scale of 3 become 96 dpi", 3 * Dpi96, 3, Dpi96},
        {"larger text at 2x keeps its share", 2 * 120 * 1024, 2, 120 * 1024},
        {"a DPI below the scale's is the desktop's own", 120 * 1024, 2, 120 * 1024},
        {"GTK's unset DPI", -1, 2, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dialogs::FontDpiForWindowScale(c.Dpi, c.WindowScale), c.Once) << c.Why;
}

// The X window the dialog's X window is transient for; 0 when none.
Window TransientFor(GtkWidget* dialog) {
    // The dialog must have been shown already, because before that it has no X window to ask
    // about.
    Display* display = GDK_DISPLAY_XDISPLAY(gtk_widget_get_display(dialog));
    Window parent = 0;
    if (!XGetTransientForHint(display, GDK_WINDOW_XID(gtk_widget_get_window(dialog)), &parent))
        return 0;
    return parent;
}

class StandOver : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(window::InitVideo());
        ASSERT_TRUE(dialogs::EnsureGtk());
        // The transient hint is read with Xlib, so these tests make sense only when GTK runs on
        // X11, not on Wayland.
        ASSERT_TRUE(GDK_IS_X11_DISPLAY(gdk_display_get_default())) << "the window's protocol";
        Dialog = gtk_dialog_new();
    }
    void TearDown() override {
        gtk_widget_destroy(Dialog);
        // Stays 0 in a test that creates no player window, and then there is nothing to destroy.
        if (Player) window::DestroyWindow(Player);
    }
    GtkWidget* Dialog = nullptr;
    HWND Player = 0;
};

TEST_F(StandOver, ADialogIsTransientForThePlayersWindow) {
    Player = window::CreateWindow("Veltra", 320, 200, false, 32);
    ASSERT_NE(Player, 0u);
    window::ShowWindow(Player);
    const unsigned long id = window::NativeWindowOf(Player).X11Window;
    ASSERT_NE(id, 0ul);
    // Only the dialog is passed in; the function has to find the player's window by itself, so
    // that window is created and shown first.
    dialogs::StandOverPlayersWindow(GTK_WINDOW(Dialog));
    gtk_widget_show(Dialog);
    dialogs::FlushGtkEvents();
    EXPECT_EQ(TransientFor(Dialog), id);
}

TEST_F(StandOver, WithoutThePlayersWindowADialogStandsAloneAboveTheOthers) {
    dialogs::StandOverPlayersWindow(GTK_WINDOW(Dialog));
    gtk_widget_show(Dialog);
    dialogs::FlushGtkEvents();
    EXPECT_EQ(TransientFor(Dialog), 0ul);
    // Starts as a value other than the expected one, so only GTK's answer can make the check below
    // pass.
    GtkWindowPosition position = GTK_WIN_POS_NONE;
    g_object_get(Dialog, "window-position", &position, nullptr);
    EXPECT_EQ(position, GTK_WIN_POS_CENTER);
}

TEST(DialogTextOnTheDisplay, AtGdkScaleTwoBesideXftDpi192TheTextIsTwiceItsSizeNotFourTimes) {
    // Both settings are in place before EnsureGtk, because GDK reads GDK_SCALE when it opens the
    // display.
    EnvOverride scale("GDK_SCALE", "2");
    XResources resources("Xft.dpi:\t192\n");
    ASSERT_NE(resources.Connection, nullptr);
    ASSERT_TRUE(dialogs::EnsureGtk());
    gint dpi = 0;
    g_object_get(gtk_settings_get_default(), "gtk-xft-dpi", &dpi, nullptr);
    const int windowScale =
        gdk_monitor_get_scale_factor(gdk_display_get_monitor(gdk_display_get_default(), 0));
    EXPECT_EQ(windowScale, 2);
    // 192 dpi drawn at scale 2 would be four times the 96-dpi size. The font DPI must therefore
    // come down to 96, and 96 * 2 gives the 192 expected here.
    EXPECT_EQ(dpi / 1024 * windowScale, 192) << "text at twice the 96-dpi size";
}

}  // namespace
