// The window and frame state: set by the window, its procedure and the frame loop, read
// by the overlays, which lay themselves out by the window's size and rebuild their fonts
// when the device context changes. Declarations only, so the overlays can read them
// without depending on the rest of the shell.
#pragma once

#include <cstdint>

#include "platform/window/handles.h"

extern bool Active;  // the window is not minimised
extern bool Fullscreen;
extern int32_t FPS;     // last computed frame rate
extern bool Keys[256];  // key states by virtual-key code
extern HWND WindowHandle;
extern HDC DeviceContext;
extern int32_t ScreenWidth;   // client size as last given to ResizeScene
extern int32_t ScreenHeight;  // never 0
