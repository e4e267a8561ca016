// The mouse on the navigation panel and its volume bar, called by WindowProc
// before the default processing.
#pragma once

#include <cstdint>

#include "platform/window/handles.h"

void MouseLButtonDown(uintptr_t wParam, intptr_t lParam);
void MouseMove(uintptr_t wParam, intptr_t lParam);
void MouseLButtonUp(uintptr_t wParam, intptr_t lParam);
// lParam holds screen coordinates; window is the one given to WindowProc.
void MouseWheel(HWND window, uintptr_t wParam, intptr_t lParam);
