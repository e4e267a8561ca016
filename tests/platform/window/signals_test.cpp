// Close signals: each one that arrives is a close request, tells which signal it was and
// wakes a loop waiting on the descriptor. No display is needed.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include "platform/window/window.h"

TEST(CloseSignals, EachTellsWhichSignalItWasAndWakesTheDescriptor) {
    EXPECT_EQ(window::CloseSignalNumber(), 0);
    window::InstallSignalHandlers();
    ASSERT_GE(window::CloseSignalFd(), 0);
    for (int signum : {SIGHUP, SIGINT, SIGTERM}) {
        ASSERT_EQ(raise(signum), 0);
        EXPECT_EQ(window::CloseSignalNumber(), signum);
        pollfd readable{window::CloseSignalFd(), POLLIN, 0};
        EXPECT_EQ(poll(&readable, 1, 0), 1) << signum;
        char byte = 0;
        EXPECT_EQ(read(window::CloseSignalFd(), &byte, 1), 1);
    }
    // The program goes on: each signal became a close request, none ended the process.
    window::MSG message;
    ASSERT_TRUE(window::PeekMessage(message));
    EXPECT_EQ(message.Message, static_cast<uint32_t>(window::WM_QUIT));
}
