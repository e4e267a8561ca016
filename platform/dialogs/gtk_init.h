// Starts GTK on first use. Number formatting stays in the C locale.
#pragma once

namespace dialogs {

// True when GTK is ready (a display could be opened).
bool EnsureGtk();

// Closes every open dialog (as with its close button) whenever fd becomes readable:
// a close request from a signal must not wait for the user to answer a dialog.
void CancelDialogsOnReadable(int fd);

// Runs GTK's pending events, so a closed dialog disappears from the screen at once.
void FlushGtkEvents();

}  // namespace dialogs
