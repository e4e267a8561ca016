// What benchmarks that drive the real frame need besides the run's objects
// (shell/objects.h makes those as start-up does).
#pragma once

#include "platform/window/window.h"
#include "settings/commons.h"
#include "shell/objects.h"

namespace bench {

// The window's waiting messages, handled as the frame loop does before a frame.
inline void DispatchWaitingMessages() {
    window::MSG message;
    while (window::PeekMessage(message)) window::DispatchMessage(message);
}

}  // namespace bench
