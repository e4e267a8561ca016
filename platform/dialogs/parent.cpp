/*
 * Ties a dialog to the player's window by whichever display protocol GTK is running on, tried at
 * run time: X11 first, then Wayland. Each attempt returns false when its protocol is not in use or
 * the window can't be named, and the last resort is the centre of the screen.
 */
#include "platform/dialogs/parent.h"

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

#include <string>

#include "platform/window/window.h"

namespace dialogs {
namespace {

// Nothing to stand over: the middle of the screen, above everything.
void CentreAboveAll(GtkWindow* dialog) {
    gtk_window_set_keep_above(dialog, TRUE);
    gtk_window_set_position(dialog, GTK_WIN_POS_CENTER);
}

// The parent's GDK window lives as long as the dialog.
void KeepWithDialog(GtkWindow* dialog, GdkWindow* parent) {
    // Takes over the caller's reference to parent and drops it when the dialog is finalized.
    g_object_set_data_full(G_OBJECT(dialog), "veltra-parent", parent, g_object_unref);
}

bool StandOverX11Window(GtkWindow* dialog, unsigned long id) {
#ifdef GDK_WINDOWING_X11
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(dialog));
    // A build can support both protocols, so the display itself is asked; an id of 0 means there
    // is no X window.
    if (!GDK_IS_X11_DISPLAY(display) || id == 0) return false;
    GdkWindow* parent = gdk_x11_window_foreign_new_for_display(display, id);
    if (!parent) return false;
    // The dialog has no GDK window to set a parent on until it is realized.
    gtk_widget_realize(GTK_WIDGET(dialog));
    gdk_window_set_transient_for(gtk_widget_get_window(GTK_WIDGET(dialog)), parent);
    KeepWithDialog(dialog, parent);
    return true;
#else
    (void)dialog;
    (void)id;
    return false;
#endif
}

bool StandOverWaylandWindow(GtkWindow* dialog, HWND player) {
#ifdef GDK_WINDOWING_WAYLAND
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(dialog));
    if (!GDK_IS_WAYLAND_DISPLAY(display)) return false;
    std::string handle = window::ExportedHandleOf(player);
    if (handle.empty()) return false;
    // As on X11, realizing creates the window that the exported handle is attached to.
    gtk_widget_realize(GTK_WIDGET(dialog));
    return gdk_wayland_window_set_transient_for_exported(gtk_widget_get_window(GTK_WIDGET(dialog)),
                                                         handle.data()) != FALSE;
#else
    (void)dialog;
    (void)player;
    return false;
#endif
}

}  // namespace

void StandOverPlayersWindow(GtkWindow* dialog) {
    const HWND player = window::MainWindowHandle();
    const window::NativeWindow native = window::NativeWindowOf(player);
    // The desktop places a dialog that has a parent over it, as it places any transient.
    if (StandOverX11Window(dialog, native.X11Window) || StandOverWaylandWindow(dialog, player)) {
        // Clears any placement request of GTK's own, which could compete with the desktop's.
        gtk_window_set_position(dialog, GTK_WIN_POS_NONE);
        return;
    }
    CentreAboveAll(dialog);
}

}  // namespace dialogs
