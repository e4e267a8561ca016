// The frame rate of a window whose program shows none of its own, counted from the X
// server's damage reports: on Xvfb, Mesa's software renderer puts each swapped frame into
// the window with one image request, which damages it once.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>

#include <chrono>

#include "bench/support/table.h"

namespace bench {

// Frames a second the window showed over the span; -1 when the server reports no damage.
inline double WindowFrameRate(unsigned long window, std::chrono::milliseconds span) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return -1;
    int eventBase = 0, errorBase = 0;
    if (!XDamageQueryExtension(display, &eventBase, &errorBase)) {
        XCloseDisplay(display);
        return -1;
    }
    // Reported once the damage goes from none to some; taking it away again after each
    // report makes the next frame report anew.
    const Damage damage = XDamageCreate(display, window, XDamageReportNonEmpty);
    XDamageSubtract(display, damage, None, None);
    XSync(display, True);
    int frames = 0;
    const auto end = Clock::now() + span;
    for (auto now = Clock::now(); now < end; now = Clock::now()) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != eventBase + XDamageNotify) continue;
            ++frames;
            XDamageSubtract(display, damage, None, None);
        }
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now);
        poll(&connection, 1, static_cast<int>(left.count()) + 1);
    }
    XDamageDestroy(display, damage);
    XCloseDisplay(display);
    return frames / std::chrono::duration<double>(span).count();
}

}  // namespace bench
