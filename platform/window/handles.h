// The handles the window module gives out. They are plain numbers so the rest of
// the program can keep them in globals without seeing SDL.
#pragma once

#include <atomic>
#include <cstdint>

using HWND = uintptr_t;  // opaque window handle; 0 when none
using HDC = uintptr_t;   // opaque device context, new for every window or offscreen surface

// A device context never given out before in this process. Windows and offscreen surfaces
// all take theirs from here, so an overlay always notices that its fonts were built for
// another one.
inline HDC NewDeviceContext() {
    static std::atomic<HDC> last{0};
    return ++last;
}
