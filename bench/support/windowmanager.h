// The openbox window manager on the benchmark's display, as on a desktop.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "bench/support/spawn.h"

namespace bench {

// openbox on the display for as long as this lives; its output goes to /dev/null.
class TWindowManager {
public:
    TWindowManager() {
        TSpawn openbox;
        openbox.Argv = {"openbox", "--sm-disable"};
        Pid = Spawn(openbox);
    }
    ~TWindowManager() { EndProgram(Pid); }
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
