// The window's event translation: SDL events pushed into SDL's queue come out of
// PeekMessage as the window messages the program reads, on a real (hidden) window
// on the test's display.
#include "platform/window/window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <csignal>
#include <vector>

#include "platform/window/vkeys.h"

namespace {

using window::MSG;

class WindowEvents : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(window::InitVideo());
        Handle = window::CreateWindow("events", 320, 200, false, 32);
        ASSERT_NE(Handle, 0u);
        Drain();
    }
    void TearDown() override {
        if (Handle) window::DestroyWindow(Handle);
    }

    // Every message waiting now.
    std::vector<MSG> Drain() {
        std::vector<MSG> messages;
        MSG message;
        while (window::PeekMessage(message)) messages.push_back(message);
        return messages;
    }
    // The messages of the kinds asked for that the pushed events gave, in order; the
    // display may add others of its own (focus, exposure).
    std::vector<MSG> Messages(const std::vector<uint32_t>& kinds) {
        std::vector<MSG> found;
        for (const MSG& m : Drain()) {
            for (uint32_t kind : kinds)
                if (m.Message == kind) found.push_back(m);
        }
        return found;
    }

    void PushKey(uint32_t type, SDL_Keycode sym, SDL_Scancode scancode, Uint16 mod = KMOD_NONE) {
        SDL_Event e{};
        e.type = type;
        e.key.windowID = static_cast<Uint32>(Handle);
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = sym;
        e.key.keysym.scancode = scancode;
        e.key.keysym.mod = mod;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    void PushWindowEvent(SDL_WindowEventID id) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = static_cast<Uint32>(Handle);
        e.window.event = static_cast<Uint8>(id);
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    void PushWheel(int y, uint32_t direction) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.windowID = static_cast<Uint32>(Handle);
        e.wheel.y = y;
        e.wheel.direction = direction;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    void PushButton(uint32_t type, uint8_t button, int x, int y) {
        SDL_Event e{};
        e.type = type;
        e.button.windowID = static_cast<Uint32>(Handle);
        e.button.button = button;
        e.button.x = x;
        e.button.y = y;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }

    HWND Handle = 0;
};

TEST_F(WindowEvents, KeysGiveTheirCodesExceptWithAltHeld) {
    struct Case {
        Uint16 Mod;
        SDL_Keycode Sym;
        SDL_Scancode Scancode;
        bool Reaches;
    };
    const Case cases[] = {
        {KMOD_NONE, SDLK_a, SDL_SCANCODE_A, true},
        {KMOD_LSHIFT, SDLK_a, SDL_SCANCODE_A, true},
        {KMOD_LCTRL, SDLK_o, SDL_SCANCODE_O, true},
        {KMOD_LALT, SDLK_a, SDL_SCANCODE_A, false},  // a system key
        {KMOD_RALT, SDLK_F4, SDL_SCANCODE_F4, false},
        {KMOD_NONE, SDLK_UNKNOWN, SDL_SCANCODE_UNKNOWN, false},  // no virtual-key code
    };
    for (const Case& c : cases) {
        PushKey(SDL_KEYDOWN, c.Sym, c.Scancode, c.Mod);
        PushKey(SDL_KEYUP, c.Sym, c.Scancode, c.Mod);
        std::vector<MSG> got = Messages({window::WM_KEYDOWN, window::WM_KEYUP});
        if (!c.Reaches) {
            EXPECT_TRUE(got.empty()) << "key " << c.Sym << " mod " << c.Mod;
            continue;
        }
        ASSERT_EQ(got.size(), 2u) << "key " << c.Sym;
        EXPECT_EQ(got[0].Message, window::WM_KEYDOWN);
        EXPECT_EQ(got[1].Message, window::WM_KEYUP);
        EXPECT_EQ(got[0].WParam, got[1].WParam);
        EXPECT_EQ(got[0].Window, Handle);
    }
}

// A press and its release within one frame both arrive, in order, so the program can
// see the tap before it lets go of the key.
TEST_F(WindowEvents, AQuickTapGivesItsPressAndReleaseInOrder) {
    PushKey(SDL_KEYDOWN, SDLK_SPACE, SDL_SCANCODE_SPACE);
    PushKey(SDL_KEYUP, SDLK_SPACE, SDL_SCANCODE_SPACE);
    PushKey(SDL_KEYDOWN, SDLK_n, SDL_SCANCODE_N);
    PushKey(SDL_KEYUP, SDLK_n, SDL_SCANCODE_N);
    std::vector<MSG> got = Messages({window::WM_KEYDOWN, window::WM_KEYUP});
    ASSERT_EQ(got.size(), 4u);
    const uint32_t kinds[] = {window::WM_KEYDOWN, window::WM_KEYUP, window::WM_KEYDOWN,
                              window::WM_KEYUP};
    const uintptr_t keys[] = {VK_SPACE, VK_SPACE, VK_N, VK_N};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(got[i].Message, kinds[i]) << i;
        EXPECT_EQ(got[i].WParam, keys[i]) << i;
    }
}

TEST_F(WindowEvents, WheelNotchesPackAsSignedMultiplesOf120InTheHighHalf) {
    struct Case {
        int Y;
        uint32_t Direction;
        int Delta;
    };
    const Case cases[] = {
        {1, SDL_MOUSEWHEEL_NORMAL, 120},   {-1, SDL_MOUSEWHEEL_NORMAL, -120},
        {3, SDL_MOUSEWHEEL_NORMAL, 360},   {-2, SDL_MOUSEWHEEL_NORMAL, -240},
        {1, SDL_MOUSEWHEEL_FLIPPED, -120}, {-1, SDL_MOUSEWHEEL_FLIPPED, 120},
    };
    for (const Case& c : cases) {
        PushWheel(c.Y, c.Direction);
        std::vector<MSG> got = Messages({window::WM_MOUSEWHEEL});
        ASSERT_EQ(got.size(), 1u) << c.Y;
        EXPECT_EQ(got[0].WParam & 0xFFFF, 0u);
        EXPECT_EQ(static_cast<int16_t>(got[0].WParam >> 16), c.Delta) << c.Y;
    }
    PushWheel(0, SDL_MOUSEWHEEL_NORMAL);  // a sideways scroll
    EXPECT_TRUE(Messages({window::WM_MOUSEWHEEL}).empty());
}

TEST_F(WindowEvents, TheWheelTellsTheCursorInScreenCoordinates) {
    int x = 0, y = 0, left = 0, top = 0;
    PushWheel(1, SDL_MOUSEWHEEL_NORMAL);
    std::vector<MSG> got = Messages({window::WM_MOUSEWHEEL});
    ASSERT_EQ(got.size(), 1u);
    SDL_GetMouseState(&x, &y);
    SDL_GetWindowPosition(SDL_GetWindowFromID(static_cast<Uint32>(Handle)), &left, &top);
    int screenX = static_cast<int16_t>(got[0].LParam & 0xFFFF);
    int screenY = static_cast<int16_t>((got[0].LParam >> 16) & 0xFFFF);
    window::ScreenToClient(Handle, screenX, screenY);
    EXPECT_EQ(screenX, x);
    EXPECT_EQ(screenY, y);
}

TEST_F(WindowEvents, LeftButtonPacksItsPointAndOtherButtonsAreIgnored) {
    PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 12, 34);
    PushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, -3, 70000);  // dragged off the window
    PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 5, 5);
    PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 5, 5);
    std::vector<MSG> got = Messages({window::WM_LBUTTONDOWN, window::WM_LBUTTONUP});
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].Message, window::WM_LBUTTONDOWN);
    EXPECT_EQ(got[0].WParam, 1u);
    EXPECT_EQ(got[0].LParam, 12 | 34 << 16);
    EXPECT_EQ(got[1].Message, window::WM_LBUTTONUP);
    EXPECT_EQ(got[1].WParam, 0u);
    // Each half keeps the low 16 bits: -3 is 0xFFFD, 70000 is 0x1170.
    EXPECT_EQ(static_cast<uint32_t>(got[1].LParam), 0xFFFDu | (70000u & 0xFFFF) << 16);
}

// Minimising reports a zero size and then the minimised flag; restoring reports the
// flag cleared and then the real size.
TEST_F(WindowEvents, MinimiseAndRestoreGiveTheirSizeAndActivationInOrder) {
    const std::vector<uint32_t> kinds = {window::WM_SIZE, window::WM_ACTIVATE};
    PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    std::vector<MSG> got = Messages(kinds);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].Message, window::WM_SIZE);
    EXPECT_EQ(got[0].LParam, 0);
    EXPECT_EQ(got[1].Message, window::WM_ACTIVATE);
    EXPECT_EQ(got[1].WParam >> 16, 1u);

    PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
    got = Messages(kinds);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].Message, window::WM_ACTIVATE);
    EXPECT_EQ(got[0].WParam >> 16, 0u);
    EXPECT_EQ(got[1].Message, window::WM_SIZE);
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(SDL_GetWindowFromID(static_cast<Uint32>(Handle)), &width, &height);
    EXPECT_EQ(got[1].LParam, width | height << 16);
    EXPECT_GT(width, 0);
}

TEST_F(WindowEvents, TheCloseButtonAsksToClose) {
    PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    std::vector<MSG> got = Messages({window::WM_CLOSE});
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].Window, Handle);
}

// A termination signal is answered before whatever already waits, and the close stays
// pending afterwards, for the loops that never take a message. (Before the quit test
// below: a posted quit is a pending close too.)
TEST_F(WindowEvents, ASignalClosesAheadOfWaitingMessagesAndStaysPending) {
    window::InstallSignalHandlers();
    EXPECT_FALSE(window::ClosePending());
    window::InjectMessage(MSG{Handle, window::WM_DROPFILES, 0, 0});
    ASSERT_EQ(raise(SIGTERM), 0);
    EXPECT_TRUE(window::ClosePending());
    std::vector<MSG> got = Messages({window::WM_CLOSE, window::WM_DROPFILES});
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].Message, window::WM_CLOSE);
    EXPECT_EQ(got[0].Window, Handle);
    EXPECT_EQ(got[1].Message, window::WM_DROPFILES);
    EXPECT_TRUE(window::ClosePending()) << "taking the WM_CLOSE ended the pending close";
    EXPECT_TRUE(Messages({window::WM_CLOSE}).empty()) << "one signal, one WM_CLOSE";
}

// Messages queued for a window that is destroyed never reach the next one; the quit
// request and the messages of other windows stay.
TEST_F(WindowEvents, DestroyingTheWindowDropsItsQueuedMessagesButNotTheQuit) {
    const HWND other = Handle + 1000;
    window::InjectMessage(MSG{Handle, window::WM_KEYDOWN, VK_F4, 0});
    window::InjectMessage(MSG{other, window::WM_KEYDOWN, VK_A, 0});
    window::PostQuitMessage(3);
    window::InjectMessage(MSG{Handle, window::WM_SIZE, 0, 0});
    ASSERT_TRUE(window::DestroyWindow(Handle));
    const HWND gone = Handle;
    Handle = 0;
    std::vector<MSG> got = Drain();
    for (const MSG& m : got) EXPECT_NE(m.Window, gone) << m.Message;
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].Window, other);
    EXPECT_EQ(got[1].Message, window::WM_QUIT);
    EXPECT_EQ(got[1].WParam, 3u);
}

}  // namespace
