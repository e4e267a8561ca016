// The handles the window module gives out. They are plain numbers so the rest of
// the program can keep them in globals without seeing SDL.
#pragma once

#include <cstdint>

using HWND = uintptr_t;  // opaque window handle; 0 when none
using HDC = uintptr_t;   // opaque device context, new for every window created
