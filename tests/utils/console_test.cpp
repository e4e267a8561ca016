/*
 * Puts a pipe, /dev/null and a pseudo-terminal in turn behind standard error and checks that
 * StandardErrorIsTerminal accepts just the last.
 */
#include "utils/console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

namespace {

// Runs the check with standard error put on fd for the time being.
bool TerminalWith(int fd) {
    // The duplicate keeps the real standard error open while dup2 replaces it, so it can be
    // restored before any expectation reports.
    const int saved = dup(STDERR_FILENO);
    dup2(fd, STDERR_FILENO);
    const bool terminal = StandardErrorIsTerminal();
    dup2(saved, STDERR_FILENO);
    close(saved);
    return terminal;
}

}  // namespace

TEST(Console, OnlyATerminalCountsAsOne) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    EXPECT_FALSE(TerminalWith(ends[1]));
    close(ends[0]);
    close(ends[1]);
    const int devNull = open("/dev/null", O_WRONLY);
    EXPECT_FALSE(TerminalWith(devNull));
    close(devNull);
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    EXPECT_TRUE(TerminalWith(slave));
    close(master);
    close(slave);
}
