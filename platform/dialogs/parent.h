// Every dialog stands over the player's window: the desktop is told that the window is
// its parent, so that it places the dialog over it and keeps it there.
#pragma once

#include <gtk/gtk.h>

namespace dialogs {

// Makes the dialog, not yet shown, transient for the player's window: on X11 through
// the window's X id, on Wayland through a handle the window exported with xdg-foreign,
// where the compositor offers that. With no player's window, or no way to name it, the
// dialog is centred on the screen and kept above other windows (a fullscreen player's
// among them).
void StandOverPlayersWindow(GtkWindow* dialog);

}  // namespace dialogs
