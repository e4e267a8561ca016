// The player run as a user runs it, for the benches that time it from outside: a copy in
// a folder of its own (beside its INI), started as a process, its window found and keys
// pressed on it through the X server's XTEST extension.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/table.h"

namespace bench {

// The player this bench was built with: two folders up from it.
inline std::filesystem::path BuiltPlayer() {
    return std::filesystem::canonical("/proc/self/exe").parent_path().parent_path().parent_path() /
           "veltra";
}

// Starts argv in folder, its output going nowhere.
inline pid_t StartProgram(const std::vector<std::string>& argv, const std::string& folder) {
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(folder.c_str()) != 0) _exit(126);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    return pid;
}

// Asks the program to end, as a logout does, and waits for it.
inline void EndProgram(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

// The player's window once it shows; 0 when none does.
inline unsigned long WaitForPlayerWindow() {
    FILE* search = popen("timeout 20 xdotool search --sync --name '^Veltra' 2>/dev/null", "r");
    if (!search) return 0;
    unsigned long window = 0;
    if (std::fscanf(search, "%lu", &window) != 1) window = 0;
    pclose(search);
    return window;
}

// The player's window, given the focus through the window manager; 0 when none shows.
inline unsigned long ActivatePlayerWindow() {
    const unsigned long window = WaitForPlayerWindow();
    if (window == 0) return 0;
    const std::string activate =
        "timeout 20 xdotool windowactivate --sync " + std::to_string(window) + " >/dev/null 2>&1";
    return std::system(activate.c_str()) == 0 ? window : 0;
}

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
