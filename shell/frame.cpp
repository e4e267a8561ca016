/*
 * Gives the shared window state its values from before start-up.
 */
#include "shell/frame.h"

bool Active = true;
bool Fullscreen = false;
int32_t FPS = 0;
bool Keys[256] = {};
HWND WindowHandle = 0;
HDC DeviceContext = 0;
int32_t ScreenWidth = 880;
int32_t ScreenHeight = 600;
