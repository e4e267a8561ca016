// The program's single window with its OpenGL rendering context, windowed or
// fullscreen, the fixed OpenGL state and the perspective projection.
#pragma once

#include <cstdint>

extern uintptr_t RenderContext;
extern int32_t DesktopWidth;
extern int32_t DesktopHeight;
extern int32_t DesktopBits;

// Records the display mode current at start-up; fullscreen always uses it.
void CaptureDesktopMode();
// Takes the display scale for the run, before the first window: the command line's
// (--scale; 0 when not given), else the one the settings force, else the desktop's.
void CaptureDisplayScale(int32_t fromCommandLine);
bool RegisterWindowClass();
// True when the window is shown, its context is current, the projection is set
// and the textures exist. On false the failure was reported and everything made
// so far was released; beforeFailureBox, when given, runs before the box that says why.
bool CreateMainWindow(void (*beforeFailureBox)() = nullptr);
// Undoes CreateMainWindow step by step; safe on a half-created window.
void DestroyMainWindow();
void ResizeScene(int32_t width, int32_t height);
// The fixed state, then the textures; false when they cannot be made.
bool InitOpenGL();
// The fixed state alone, for a further context that shares the first one's textures.
void SetFixedState();
