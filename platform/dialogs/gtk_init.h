// Starts GTK on first use. Number formatting stays in the C locale.
#pragma once

namespace dialogs {

// True when GTK is ready (a display could be opened).
bool EnsureGtk();

// Runs GTK's pending events, so a closed dialog disappears from the screen at once.
void FlushGtkEvents();

}  // namespace dialogs
