// The program's window on SDL2: one top-level window with a compatibility OpenGL
// context, its events turned into window-procedure messages with Windows
// virtual-key codes, the desktop display mode, fullscreen and the cursor.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/window/handles.h"

namespace window {

enum : uint32_t {
    WM_SIZE = 0x0005,      // lParam: width | height << 16
    WM_ACTIVATE = 0x0006,  // wParam high half: 1 while minimised
    WM_CLOSE = 0x0010,     // close button, Alt+F4, the window manager, SIGINT/SIGTERM/SIGHUP
    WM_QUIT = 0x0012,      // from PostQuitMessage
    WM_KEYDOWN = 0x0100,   // wParam: virtual-key code; auto-repeat sends it again
    WM_KEYUP = 0x0101,
    WM_MOUSEMOVE = 0x0200,  // lParam: client x | y << 16
    WM_LBUTTONDOWN = 0x0201,
    WM_LBUTTONUP = 0x0202,
    WM_DROPFILES = 0x0233,  // names dropped on the window; TakeDroppedFiles gives them
    WM_MOUSEWHEEL =
        0x020A,  // wParam high half: signed delta, 120 a notch; lParam: screen x | y << 16
};

struct MSG {
    HWND Window = 0;
    uint32_t Message = 0;
    uintptr_t WParam = 0;
    intptr_t LParam = 0;
};

using WNDPROC = intptr_t (*)(HWND window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// Starts SDL's video part once; false (with the reason on standard error) when no
// display can be opened.
bool InitVideo();

// The protocol SDL talks to the display in: "x11" or "wayland" ("" before InitVideo, or
// for another driver). Dialogs open on the same one.
std::string DisplayProtocol();

// The display scale: how many screen pixels stand for one pixel of the player's picture
// (1 on a 96-dpi screen, 2 on a 192-dpi or 200 % one). DesktopDisplayScale reads what the
// desktop asks for (displayscale.h gives the rule); DisplayScale is the scale in use, 1
// until SetDisplayScale.
int DesktopDisplayScale();
int DisplayScale();
void SetDisplayScale(int scale);

// The display mode current at the time of the call, in screen pixels.
struct DisplayMode {
    int Width = 0;
    int Height = 0;
    int Bits = 0;
};
DisplayMode GetDesktopMode();

// Remembers the window procedure that DispatchMessage calls.
bool RegisterWindowClass(WNDPROC procedure);
bool UnregisterWindowClass();

// Creates the window with a client area of width x height screen pixels (a borderless
// window covering the desktop when fullscreen), asking for colorBits colour bits and a
// 16-bit depth buffer. 0 on failure. Every window gets a handle never given before.
HWND CreateWindow(const std::string& title, int width, int height, bool fullscreen, int colorBits);
bool DestroyWindow(HWND window);
// Each call gives a value never given before.
HDC GetDC(HWND window);
bool ReleaseDC(HWND window, HDC dc);
// The rendering context of the window; 0 on failure.
uintptr_t CreateContext(HWND window);
bool MakeCurrent(HWND window, uintptr_t context);  // context 0: none current
bool DeleteContext(uintptr_t context);
void ShowWindow(HWND window);
// Centres the window with its frame on the primary screen; call it once it is shown, when
// the window manager has told the frame's size.
void CentreWindow(HWND window);
void SetWindowText(HWND window, const std::string& text);
// Restores the window if it is minimised and brings it to the front.
void RaiseWindow(HWND window);
// The one top-level window, 0 when there is none.
HWND MainWindowHandle();

// The window as the display server knows it, for a dialog to stand over it.
struct NativeWindow {
    unsigned long X11Window = 0;     // the X window id (X11)
    void* WaylandDisplay = nullptr;  // SDL's wl_display (Wayland)
    void* WaylandSurface = nullptr;  // the window's wl_surface (Wayland)
};
NativeWindow NativeWindowOf(HWND window);
// On Wayland: a handle that names the window to another connection to the compositor
// (xdg-foreign), made on first use and kept while the window lives; empty elsewhere, or
// where the compositor offers no such name.
std::string ExportedHandleOf(HWND window);

// The names of the last drop, in their order, once per WM_DROPFILES.
std::vector<std::string> TakeDroppedFiles();
void SwapBuffers(HWND window);
// Where the driver's swaps do not wait for the display (judged from the first frames of
// each window), the frames are paced to the display's refresh (60 Hz where it tells
// none): PeekMessage waits for messages until the next frame is due, and input makes it
// due at once. Off by default: the frames then come as fast as the swaps let them.
void SetSwapPacing(bool paced);

// While a modal window is open no frame is drawn. KeepLastFrame copies the picture
// the main window shows (call it before the modal window appears over it);
// ShowKeptFrameOnExpose puts that copy back whenever part of the window was
// uncovered, without drawing a new frame.
void KeepLastFrame();
void ShowKeptFrameOnExpose();

// Takes the next waiting message, if any (events are read from SDL first).
bool PeekMessage(MSG& message);
// Sleeps until a message waits, WakeMessageWait is called or timeoutMs milliseconds
// have passed, whichever comes first; true when a message waits. Takes no message.
bool WaitMessage(int timeoutMs);
// Ends a WaitMessage under way (or the next one) at once; safe on any thread and in
// a library's own callbacks.
void WakeMessageWait();
// Calls the window procedure for the message.
intptr_t DispatchMessage(const MSG& message);
intptr_t DefWindowProc(HWND window, uint32_t message, uintptr_t wParam, intptr_t lParam);
void PostQuitMessage(int exitCode);
// Queues a WM_CLOSE for the main window (used by the signal handlers).
void PostCloseRequest();
// True from the first close request (a signal, PostCloseRequest) or PostQuitMessage on:
// the program is to end, so work that would go on for a while without taking messages
// (loading one file after another, serving queued bus calls) stops.
bool ClosePending();

// Mouse positions are in client pixels, also where the window system counts in units of
// several pixels (Wayland at a scale above 1). Screen coordinates to client coordinates
// of the window.
void ScreenToClient(HWND window, int& x, int& y);
// The cursor in client coordinates of the window with the focus of the mouse;
// false when the cursor is not over the window.
bool GetCursorPos(int& x, int& y);

// SIGINT, SIGTERM and SIGHUP become close requests.
void InstallSignalHandlers();
// A descriptor that becomes readable when such a signal arrives (-1 before
// InstallSignalHandlers), so a modal dialog's own loop can notice it too.
int CloseSignalFd();
// The last of those signals that arrived (SIGINT, SIGTERM or SIGHUP); 0 while none has.
int CloseSignalNumber();

// Called when the connection to the display is lost; the process then ends at once
// with status 0, since nothing can be drawn any more. The handler must not touch
// the window or OpenGL.
using DisplayLostHandler = void (*)();
void SetDisplayLostHandler(DisplayLostHandler handler);

// Test hook: queues a message as if it came from the window system.
void InjectMessage(const MSG& message);

}  // namespace window
