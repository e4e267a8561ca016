// The Windows virtual-key codes the window reports in WM_KEYDOWN and WM_KEYUP, and
// that index Keys: those the keyboard commands use.
#pragma once

enum : int {
    VK_SHIFT = 0x10,
    VK_CONTROL = 0x11,
    VK_ESCAPE = 0x1B,
    VK_SPACE = 0x20,
    VK_PRIOR = 0x21,  // Page Up
    VK_NEXT = 0x22,   // Page Down
    VK_LEFT = 0x25,
    VK_RIGHT = 0x27,
    VK_1 = 0x31,
    VK_2 = 0x32,
    VK_A = 0x41,
    VK_B = 0x42,
    VK_F = 0x46,
    VK_H = 0x48,
    VK_L = 0x4C,
    VK_M = 0x4D,
    VK_N = 0x4E,
    VK_O = 0x4F,
    VK_P = 0x50,
    VK_R = 0x52,
    VK_S = 0x53,
    VK_T = 0x54,
    VK_ADD = 0x6B,
    VK_SUBTRACT = 0x6D,
    VK_F1 = 0x70,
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
    VK_OEM_PLUS = 0xBB,
    VK_OEM_MINUS = 0xBD,
};
