#include "platform/window/keymap.h"

#include <gtest/gtest.h>

namespace {
SDL_Keysym Key(SDL_Keycode sym, SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN,
               Uint16 mod = KMOD_NONE) {
    SDL_Keysym key{};
    key.sym = sym;
    key.scancode = scancode;
    key.mod = mod;
    return key;
}
}  // namespace

TEST(KeyMap, KeysGiveTheirVirtualKeyCodes) {
    struct Case {
        SDL_Keysym Key;
        int Code;
    };
    const Case cases[] = {
        {Key(SDLK_a, SDL_SCANCODE_A), 0x41},
        {Key(SDLK_z, SDL_SCANCODE_Z), 0x5A},
        {Key(SDLK_m, SDL_SCANCODE_M, KMOD_SHIFT), 0x4D},  // Shift changes nothing
        {Key(SDLK_m, SDL_SCANCODE_M, KMOD_CAPS), 0x4D},   // nor does Caps Lock
        {Key(SDLK_1, SDL_SCANCODE_1), 0x31},
        {Key(SDLK_AMPERSAND, SDL_SCANCODE_1), 0x31},  // a layout whose top row gives symbols
        {Key(SDLK_0, SDL_SCANCODE_0), 0x30},
        {Key(SDLK_F1), 0x70},
        {Key(SDLK_F4), 0x73},
        {Key(SDLK_F9), 0x78},
        {Key(SDLK_F10), 0},  // a system key
        {Key(SDLK_ESCAPE), 0x1B},
        {Key(SDLK_SPACE), 0x20},
        {Key(SDLK_LCTRL), 0x11},
        {Key(SDLK_RCTRL), 0x11},
        {Key(SDLK_LSHIFT), 0x10},
        {Key(SDLK_RSHIFT), 0x10},
        {Key(SDLK_KP_MINUS), 0x6D},
        {Key(SDLK_KP_PLUS), 0x6B},
        {Key(SDLK_MINUS), 0xBD},
        {Key(SDLK_EQUALS), 0xBB},
        {Key(SDLK_PLUS), 0xBB},  // a layout's own "+" key
        {Key(SDLK_LALT), 0},
        // Russian, Greek and Hebrew layouts: the letter keys go by position.
        {Key(0x0438, SDL_SCANCODE_B), 0x42},              // Cyrillic i on the B key
        {Key(0x0444, SDL_SCANCODE_A), 0x41},              // Cyrillic ef on the A key
        {Key(0x0429, SDL_SCANCODE_O, KMOD_SHIFT), 0x4F},  // Cyrillic capital shcha
        {Key(0x03C3, SDL_SCANCODE_S), 0x53},              // Greek sigma
        {Key(0x05E9, SDL_SCANCODE_A), 0x41},              // Hebrew shin
        // Latin layouts keep their symbols: AZERTY's A sits where US has Q, Dvorak's O
        // where US has S, and AZERTY's comma on the US M position is no letter.
        {Key(SDLK_a, SDL_SCANCODE_Q), 0x41},
        {Key(SDLK_o, SDL_SCANCODE_S), 0x4F},
        {Key(SDLK_COMMA, SDL_SCANCODE_M), 0xBC},
        {Key(SDLK_SEMICOLON, SDL_SCANCODE_Z), 0xBA},
        // A non-Latin character off the letter rows is not taken for a letter.
        {Key(0x0451, SDL_SCANCODE_GRAVE), 0},  // Cyrillic yo on the grave-accent key
        // The media keys.
        {Key(SDLK_AUDIOPLAY), 0xB3},
        {Key(SDLK_AUDIOSTOP), 0xB2},
        {Key(SDLK_AUDIONEXT), 0xB0},
        {Key(SDLK_AUDIOPREV), 0xB1},
        {Key(SDLK_AUDIOMUTE), 0xAD},
        {Key(SDLK_MUTE), 0xAD},
        {Key(SDLK_VOLUMEDOWN), 0xAE},
        {Key(SDLK_VOLUMEUP), 0xAF},
    };
    for (const Case& c : cases)
        EXPECT_EQ(window::VirtualKeyOf(c.Key), c.Code) << SDL_GetKeyName(c.Key.sym);
}
