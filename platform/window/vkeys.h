// The Windows virtual-key codes the window reports in WM_KEYDOWN and WM_KEYUP, and
// that index Keys.
#pragma once

enum : int {
    VK_BACK = 0x08,
    VK_TAB = 0x09,
    VK_RETURN = 0x0D,
    VK_SHIFT = 0x10,
    VK_CONTROL = 0x11,
    VK_PAUSE = 0x13,
    VK_CAPITAL = 0x14,  // Caps Lock
    VK_ESCAPE = 0x1B,
    VK_SPACE = 0x20,
    VK_PRIOR = 0x21,  // Page Up
    VK_NEXT = 0x22,   // Page Down
    VK_END = 0x23,
    VK_HOME = 0x24,
    VK_LEFT = 0x25,
    VK_UP = 0x26,
    VK_RIGHT = 0x27,
    VK_DOWN = 0x28,
    VK_INSERT = 0x2D,
    VK_DELETE = 0x2E,
    VK_0 = 0x30,  // the main keyboard's digits run on to VK_9 = 0x39
    VK_1 = 0x31,
    VK_2 = 0x32,
    VK_A = 0x41,  // the letters run on to VK_Z = 0x5A
    VK_B = 0x42,
    VK_F = 0x46,
    VK_H = 0x48,
    VK_I = 0x49,
    VK_L = 0x4C,
    VK_M = 0x4D,
    VK_N = 0x4E,
    VK_O = 0x4F,
    VK_P = 0x50,
    VK_R = 0x52,
    VK_S = 0x53,
    VK_T = 0x54,
    VK_NUMPAD0 = 0x60,  // the keypad's digits run on to VK_NUMPAD9 = 0x69
    VK_NUMPAD1 = 0x61,
    VK_MULTIPLY = 0x6A,
    VK_ADD = 0x6B,
    VK_SUBTRACT = 0x6D,
    VK_DECIMAL = 0x6E,
    VK_DIVIDE = 0x6F,
    VK_F1 = 0x70,  // the function keys run on to VK_F12 = 0x7B
    VK_F4 = 0x73,
    VK_F9 = 0x78,
    // The keyboard's media keys.
    VK_VOLUME_MUTE = 0xAD,
    VK_VOLUME_DOWN = 0xAE,
    VK_VOLUME_UP = 0xAF,
    VK_MEDIA_NEXT_TRACK = 0xB0,
    VK_MEDIA_PREV_TRACK = 0xB1,
    VK_MEDIA_STOP = 0xB2,
    VK_MEDIA_PLAY_PAUSE = 0xB3,
    // The punctuation keys of a US layout.
    VK_OEM_1 = 0xBA,     // ";"
    VK_OEM_PLUS = 0xBB,  // the key that carries "=" and "+"
    VK_OEM_COMMA = 0xBC,
    VK_OEM_MINUS = 0xBD,
    VK_OEM_PERIOD = 0xBE,
    VK_OEM_2 = 0xBF,  // "/"
    VK_OEM_3 = 0xC0,  // "`"
    VK_OEM_4 = 0xDB,  // "["
    VK_OEM_5 = 0xDC,  // "\"
    VK_OEM_6 = 0xDD,  // "]"
    VK_OEM_7 = 0xDE,  // "'"
};
