// Starts GTK on first use, on the display protocol of the player's window. Number
// formatting stays in the C locale.
#pragma once

namespace dialogs {

// True when GTK is ready (a display could be opened).
bool EnsureGtk();

// GTK draws text at its font DPI (in 1024ths) times the window scale; a DPI that already
// holds the scale (Xft.dpi 192 beside GDK_SCALE=2) would scale the text twice, and is
// taken back to the DPI of one scale: the text scales once.
int FontDpiForWindowScale(int dpi, int windowScale);

// Closes every open dialog (as with its close button) whenever fd becomes readable:
// a close request from a signal must not wait for the user to answer a dialog.
void CancelDialogsOnReadable(int fd);

// Runs GTK's pending events, so a closed dialog disappears from the screen at once.
void FlushGtkEvents();

// What the program does while one of our modal windows is open: opening runs as the
// first one opens, whileOpen about every 30 ms until the last one closes (the
// program's own window is repainted there, as no frame is drawn meanwhile).
using ModalHandler = void (*)();
void SetModalHandlers(ModalHandler opening, ModalHandler whileOpen);

// Marks the time a modal window runs: put one around every gtk_dialog_run.
class ModalScope {
public:
    ModalScope();
    ~ModalScope();
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;
};

}  // namespace dialogs
