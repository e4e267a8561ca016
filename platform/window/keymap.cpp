#include "platform/window/keymap.h"

namespace window {
namespace {

// A character key beyond ASCII: SDL gives such keys their Unicode code point.
bool IsNonLatinCharacter(SDL_Keycode sym) { return sym >= 0x80 && (sym & SDLK_SCANCODE_MASK) == 0; }

}  // namespace

int VirtualKeyOf(const SDL_Keysym& key) {
    const SDL_Keycode sym = key.sym;
    // Digits of the main keyboard go by position, so every layout's top row gives 0..9.
    if (key.scancode >= SDL_SCANCODE_1 && key.scancode <= SDL_SCANCODE_9)
        return 0x31 + (key.scancode - SDL_SCANCODE_1);
    if (key.scancode == SDL_SCANCODE_0) return 0x30;
    // Letters are reported in lower case whatever Shift or Caps Lock say.
    if (sym >= SDLK_a && sym <= SDLK_z) return 0x41 + (sym - SDLK_a);
    // A layout whose letter keys carry other scripts (Russian, Greek, Hebrew) still
    // gives A..Z, by key position. Latin layouts (AZERTY, Dvorak) went by symbol above;
    // their punctuation on letter positions is no letter.
    if (IsNonLatinCharacter(sym) && key.scancode >= SDL_SCANCODE_A &&
        key.scancode <= SDL_SCANCODE_Z)
        return 0x41 + (key.scancode - SDL_SCANCODE_A);
    if (sym >= SDLK_F1 && sym <= SDLK_F12) {
        if (sym == SDLK_F10) return 0;  // a system key: it opens the window menu
        return 0x70 + (sym - SDLK_F1);
    }
    if (sym >= SDLK_KP_1 && sym <= SDLK_KP_9) return 0x61 + (sym - SDLK_KP_1);
    switch (sym) {
        case SDLK_BACKSPACE:
            return 0x08;
        case SDLK_TAB:
            return 0x09;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return 0x0D;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT:
            return 0x10;
        case SDLK_LCTRL:
        case SDLK_RCTRL:
            return 0x11;
        case SDLK_PAUSE:
            return 0x13;
        case SDLK_CAPSLOCK:
            return 0x14;
        case SDLK_ESCAPE:
            return 0x1B;
        case SDLK_SPACE:
            return 0x20;
        case SDLK_PAGEUP:
            return 0x21;
        case SDLK_PAGEDOWN:
            return 0x22;
        case SDLK_END:
            return 0x23;
        case SDLK_HOME:
            return 0x24;
        case SDLK_LEFT:
            return 0x25;
        case SDLK_UP:
            return 0x26;
        case SDLK_RIGHT:
            return 0x27;
        case SDLK_DOWN:
            return 0x28;
        case SDLK_INSERT:
            return 0x2D;
        case SDLK_DELETE:
            return 0x2E;
        case SDLK_KP_0:
            return 0x60;
        case SDLK_KP_MULTIPLY:
            return 0x6A;
        case SDLK_KP_PLUS:
            return 0x6B;
        case SDLK_KP_MINUS:
            return 0x6D;
        case SDLK_KP_PERIOD:
            return 0x6E;
        case SDLK_KP_DIVIDE:
            return 0x6F;
        case SDLK_AUDIOMUTE:
        case SDLK_MUTE:
            return 0xAD;  // the media keys
        case SDLK_VOLUMEDOWN:
            return 0xAE;
        case SDLK_VOLUMEUP:
            return 0xAF;
        case SDLK_AUDIONEXT:
            return 0xB0;
        case SDLK_AUDIOPREV:
            return 0xB1;
        case SDLK_AUDIOSTOP:
            return 0xB2;
        case SDLK_AUDIOPLAY:
            return 0xB3;
        case SDLK_SEMICOLON:
            return 0xBA;
        case SDLK_EQUALS:
        case SDLK_PLUS:
            return 0xBB;  // the key that carries "=" and "+"
        case SDLK_COMMA:
            return 0xBC;
        case SDLK_MINUS:
            return 0xBD;
        case SDLK_PERIOD:
            return 0xBE;
        case SDLK_SLASH:
            return 0xBF;
        case SDLK_BACKQUOTE:
            return 0xC0;
        case SDLK_LEFTBRACKET:
            return 0xDB;
        case SDLK_BACKSLASH:
            return 0xDC;
        case SDLK_RIGHTBRACKET:
            return 0xDD;
        case SDLK_QUOTE:
            return 0xDE;
        default:
            return 0;
    }
}

}  // namespace window
