// SDL key symbols to Windows virtual-key codes.
#pragma once

#include <SDL.h>

namespace window {

// The virtual-key code of a key event, or 0 for keys the program never sees (system
// keys: Alt and F10) and keys without a code.
int VirtualKeyOf(const SDL_Keysym& key);

}  // namespace window
