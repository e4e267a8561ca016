// The player run as a user runs it, for the benches that time it from outside: a copy in
// a folder of its own (beside its INI), started as a process, its window found and keys
// pressed on it through the X server's XTEST extension.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/playercopy.h"
#include "bench/support/spawn.h"
#include "bench/support/table.h"

namespace bench {

// Starts argv in folder, its output going nowhere.
inline pid_t StartProgram(const std::vector<std::string>& argv, const std::string& folder) {
    TSpawn program;
    program.Argv = argv;
    program.Folder = folder;
    return Spawn(program);
}

// The first window whose name matches the pattern (a regular expression), once it shows;
// 0 when none does.
inline unsigned long WaitForWindow(const std::string& namePattern) {
    const std::string command =
        "timeout 20 xdotool search --sync --name '" + namePattern + "' 2>/dev/null";
    FILE* search = popen(command.c_str(), "r");
    if (!search) return 0;
    unsigned long window = 0;
    if (std::fscanf(search, "%lu", &window) != 1) window = 0;
    pclose(search);
    return window;
}

// That window, given the focus through the window manager; 0 when none shows.
inline unsigned long ActivateWindow(const std::string& namePattern) {
    const unsigned long window = WaitForWindow(namePattern);
    if (window == 0) return 0;
    const std::string activate =
        "timeout 20 xdotool windowactivate --sync " + std::to_string(window) + " >/dev/null 2>&1";
    return std::system(activate.c_str()) == 0 ? window : 0;
}

inline unsigned long WaitForPlayerWindow() { return WaitForWindow("^Veltra"); }
inline unsigned long ActivatePlayerWindow() { return ActivateWindow("^Veltra"); }

// Presses the key (an X key name: space, s, p) on the window with the focus, holds it as a
// finger does (the player looks at its keys once a frame) and lets it go; returns the
// moment the X server had taken the press.
inline Clock::time_point PressKey(const char* key,
                                  std::chrono::milliseconds hold = std::chrono::milliseconds(120)) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return Clock::time_point::max();
    const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(key));
    XTestFakeKeyEvent(display, code, True, 0);
    XSync(display, False);
    const Clock::time_point pressed = Clock::now();
    std::this_thread::sleep_for(hold);
    XTestFakeKeyEvent(display, code, False, 0);
    XSync(display, False);
    XCloseDisplay(display);
    return pressed;
}

}  // namespace bench
