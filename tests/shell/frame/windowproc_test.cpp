/*
 * Sends window messages to WindowProc and checks the globals they change, and the message a close
 * request posts. A key released before ReleaseTappedKeys has run stays set until that call; one
 * released later is cleared at once.
 */
#include "shell/windowproc.h"

#include <gtest/gtest.h>

#include "platform/window/window.h"
#include "shell/frame.h"

namespace {
void Send(uint32_t message, uintptr_t wParam, intptr_t lParam = 0) {
    WindowProc(0, message, wParam, lParam);
}

class WindowProcKeys : public ::testing::Test {
protected:
    void SetUp() override {
        for (bool& key : Keys) key = false;
        // Pending releases outlive a test just as Keys does, so both are cleared.
        ReleaseTappedKeys();
    }
};
}  // namespace

TEST_F(WindowProcKeys, AHeldKeyStaysSetUntilReleased) {
    Send(window::WM_KEYDOWN, 0x20);
    ReleaseTappedKeys();  // a frame passes with the key down
    EXPECT_TRUE(Keys[0x20]);
    Send(window::WM_KEYDOWN, 0x20);  // auto-repeat sets it again
    ReleaseTappedKeys();
    EXPECT_TRUE(Keys[0x20]);
    Send(window::WM_KEYUP, 0x20);
    EXPECT_FALSE(Keys[0x20]);
}

TEST_F(WindowProcKeys, ATapBetweenTwoFramesIsSeenByOneKeyboardStep) {
    Send(window::WM_KEYDOWN, 0x70);
    Send(window::WM_KEYUP, 0x70);
    EXPECT_TRUE(Keys[0x70]) << "the next keyboard step must still see the tap";
    ReleaseTappedKeys();
    EXPECT_FALSE(Keys[0x70]);
}

TEST_F(WindowProcKeys, KeyCodesAbove255AreIgnored) {
    // Must be dropped, not wrapped round to entry 300 - 256 = 44.
    Send(window::WM_KEYDOWN, 300);
    for (bool key : Keys) EXPECT_FALSE(key);
}

TEST(WindowProc, OnlyMinimisingClearsActive) {
    Active = true;
    Send(window::WM_ACTIVATE, 0);  // deactivated, not minimised: still drawn
    EXPECT_TRUE(Active);
    // The high 16 bits of wParam carry the minimised flag, the low 16 bits the activation state.
    Send(window::WM_ACTIVATE, 1u << 16);
    EXPECT_FALSE(Active);
    Send(window::WM_ACTIVATE, 1);
    EXPECT_TRUE(Active);
}

TEST(WindowProc, AZeroHeightBecomesOne) {
    Send(window::WM_SIZE, 0, 0);
    EXPECT_EQ(ScreenHeight, 1);
    // The low 16 bits hold the width, the high ones the height.
    Send(window::WM_SIZE, 0, 1000 | (500 << 16));
    EXPECT_EQ(ScreenWidth, 1000);
    EXPECT_EQ(ScreenHeight, 500);
}

TEST(WindowProc, TheCloseRequestPostsTheQuitMessage) {
    window::MSG message;
    // Empties the queue, so the message read below is the one WM_CLOSE posted.
    while (window::PeekMessage(message)) {
    }
    Send(window::WM_CLOSE, 0);
    ASSERT_TRUE(window::PeekMessage(message));
    EXPECT_EQ(message.Message, window::WM_QUIT);
}
