// The openbox window manager on the benchmark's display, as on a desktop.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace bench {

// openbox on the display for as long as this lives; its output goes to /dev/null.
class TWindowManager {
public:
    TWindowManager() {
        char* argv[] = {const_cast<char*>("openbox"), const_cast<char*>("--sm-disable"), nullptr};
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init(&quiet);
        posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp(&Pid, "openbox", &quiet, nullptr, argv, environ) != 0) Pid = -1;
        posix_spawn_file_actions_destroy(&quiet);
    }
    ~TWindowManager() {
        if (Pid <= 0) return;
        kill(Pid, SIGTERM);
        waitpid(Pid, nullptr, 0);
    }
    TWindowManager(const TWindowManager&) = delete;
    TWindowManager& operator=(const TWindowManager&) = delete;

    // True once the window manager answers on the display.
    bool WaitUntilRunning() const {
        for (int i = 0; Pid > 0 && i < 3000; ++i) {
            if (std::system("wmctrl -m 2>/dev/null | grep -q Openbox") == 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

private:
    pid_t Pid = -1;
};

}  // namespace bench
