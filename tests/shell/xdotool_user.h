// A user at the virtual display: waits for a window of the given title to be mapped,
// gives it the focus, waits until the X server reports the focus there and types an
// xdotool key script at it, on a thread of its own while the test's thread sits in a
// modal GTK dialog. Keys go through the XTEST extension, as real key presses do, and
// reach the window in the order they were sent, each call after the one before it.
// Waits end after 20 seconds.
#pragma once

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

class XdotoolUser {
public:
    // calls: the arguments of each xdotool call in turn, e.g. "key --delay 100 Tab space"
    // (one call per command: a key list does not end at a following command's name).
    XdotoolUser(const std::string& title, const std::vector<std::string>& calls)
        : Worker([this, title, calls] {
              std::string script = "timeout 20 xdotool search --sync --onlyvisible --name '^" +
                                   title + "$' windowfocus --sync %1";
              for (const std::string& call : calls) script += " && timeout 20 xdotool " + call;
              Status = std::system(script.c_str());
          }) {}
    ~XdotoolUser() { Wait(); }
    XdotoolUser(const XdotoolUser&) = delete;
    XdotoolUser& operator=(const XdotoolUser&) = delete;

    // True when every command of the script succeeded.
    bool Wait() {
        if (Worker.joinable()) Worker.join();
        return Status == 0;
    }

private:
    int Status = -1;
    std::thread Worker;
};
