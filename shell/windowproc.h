// The main window's procedure: keys into Keys, the minimised flag into Active,
// size changes into the projection, the close request into the end of the loop,
// and the mouse to the panel handlers.
#pragma once

#include <cstdint>

#include "platform/window/handles.h"

intptr_t WindowProc(HWND window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// Called after every frame's keyboard step. A key pressed and released between
// two frames (a quick tap, or a slow frame) stays set until the keyboard step has
// seen it once, and is released here.
void ReleaseTappedKeys();
