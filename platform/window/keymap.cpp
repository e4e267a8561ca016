#include "platform/window/keymap.h"

#include <array>

#include "platform/window/vkeys.h"

namespace window {
namespace {

struct TKeyName {
    SDL_Keycode Sym;
    int VirtualKey;
};

// The keys that are not letters, digits or function keys.
constexpr auto NamedKeys = std::to_array<TKeyName>({
    {SDLK_BACKSPACE, VK_BACK},
    {SDLK_TAB, VK_TAB},
    {SDLK_RETURN, VK_RETURN},
    {SDLK_KP_ENTER, VK_RETURN},
    {SDLK_LSHIFT, VK_SHIFT},
    {SDLK_RSHIFT, VK_SHIFT},
    {SDLK_LCTRL, VK_CONTROL},
    {SDLK_RCTRL, VK_CONTROL},
    {SDLK_PAUSE, VK_PAUSE},
    {SDLK_CAPSLOCK, VK_CAPITAL},
    {SDLK_ESCAPE, VK_ESCAPE},
    {SDLK_SPACE, VK_SPACE},
    {SDLK_PAGEUP, VK_PRIOR},
    {SDLK_PAGEDOWN, VK_NEXT},
    {SDLK_END, VK_END},
    {SDLK_HOME, VK_HOME},
    {SDLK_LEFT, VK_LEFT},
    {SDLK_UP, VK_UP},
    {SDLK_RIGHT, VK_RIGHT},
    {SDLK_DOWN, VK_DOWN},
    {SDLK_INSERT, VK_INSERT},
    {SDLK_DELETE, VK_DELETE},
    {SDLK_KP_0, VK_NUMPAD0},
    {SDLK_KP_MULTIPLY, VK_MULTIPLY},
    {SDLK_KP_PLUS, VK_ADD},
    {SDLK_KP_MINUS, VK_SUBTRACT},
    {SDLK_KP_PERIOD, VK_DECIMAL},
    {SDLK_KP_DIVIDE, VK_DIVIDE},
    {SDLK_AUDIOMUTE, VK_VOLUME_MUTE},
    {SDLK_MUTE, VK_VOLUME_MUTE},
    {SDLK_VOLUMEDOWN, VK_VOLUME_DOWN},
    {SDLK_VOLUMEUP, VK_VOLUME_UP},
    {SDLK_AUDIONEXT, VK_MEDIA_NEXT_TRACK},
    {SDLK_AUDIOPREV, VK_MEDIA_PREV_TRACK},
    {SDLK_AUDIOSTOP, VK_MEDIA_STOP},
    {SDLK_AUDIOPLAY, VK_MEDIA_PLAY_PAUSE},
    {SDLK_SEMICOLON, VK_OEM_1},
    {SDLK_EQUALS, VK_OEM_PLUS},
    {SDLK_PLUS, VK_OEM_PLUS},  // a layout's own "+" key
    {SDLK_COMMA, VK_OEM_COMMA},
    {SDLK_MINUS, VK_OEM_MINUS},
    {SDLK_PERIOD, VK_OEM_PERIOD},
    {SDLK_SLASH, VK_OEM_2},
    {SDLK_BACKQUOTE, VK_OEM_3},
    {SDLK_LEFTBRACKET, VK_OEM_4},
    {SDLK_BACKSLASH, VK_OEM_5},
    {SDLK_RIGHTBRACKET, VK_OEM_6},
    {SDLK_QUOTE, VK_OEM_7},
});

// A character key beyond ASCII: SDL gives such keys their Unicode code point.
bool IsNonLatinCharacter(SDL_Keycode sym) { return sym >= 0x80 && (sym & SDLK_SCANCODE_MASK) == 0; }

}  // namespace

int VirtualKeyOf(const SDL_Keysym& key) {
    const SDL_Keycode sym = key.sym;
    // Digits of the main keyboard go by position, so every layout's top row gives 0..9.
    if (key.scancode >= SDL_SCANCODE_1 && key.scancode <= SDL_SCANCODE_9)
        return VK_1 + (key.scancode - SDL_SCANCODE_1);
    if (key.scancode == SDL_SCANCODE_0) return VK_0;
    // Letters are reported in lower case whatever Shift or Caps Lock say.
    if (sym >= SDLK_a && sym <= SDLK_z) return VK_A + (sym - SDLK_a);
    // A layout whose letter keys carry other scripts (Russian, Greek, Hebrew) still
    // gives A..Z, by key position. Latin layouts (AZERTY, Dvorak) went by symbol above;
    // their punctuation on letter positions is no letter.
    if (IsNonLatinCharacter(sym) && key.scancode >= SDL_SCANCODE_A &&
        key.scancode <= SDL_SCANCODE_Z)
        return VK_A + (key.scancode - SDL_SCANCODE_A);
    if (sym >= SDLK_F1 && sym <= SDLK_F12) {
        if (sym == SDLK_F10) return 0;  // a system key: it opens the window menu
        return VK_F1 + (sym - SDLK_F1);
    }
    if (sym >= SDLK_KP_1 && sym <= SDLK_KP_9) return VK_NUMPAD1 + (sym - SDLK_KP_1);
    for (const TKeyName& named : NamedKeys)
        if (named.Sym == sym) return named.VirtualKey;
    return 0;
}

}  // namespace window
