// What benchmarks that drive the real frame need besides the run's objects
// (shell/objects.h makes those as start-up does).
#pragma once

#include <cstdio>

#include "audio/listening.h"
#include "audio/music.h"
#include "platform/bass/bass.h"
#include "platform/window/window.h"
#include "scene/figure.h"
#include "settings/commons.h"
#include "shell/frame.h"
#include "shell/keyboard.h"
#include "shell/mainwindow.h"
#include "shell/objects.h"
#include "shell/program.h"
#include "shell/windowproc.h"
#include "utils/clock.h"

namespace bench {

// The window's waiting messages, handled as the frame loop does before a frame.
inline void DispatchWaitingMessages() {
    window::MSG message;
    while (window::PeekMessage(message)) window::DispatchMessage(message);
}

// The frame loop's work after the messages: the player's own frame.
inline void FrameAfterMessages() { RunFrame(); }

// The window, the output device and the run's objects, made as start-up makes them; what
// fails is said under the benchmark's name, and nothing is left made.
inline bool OpenPlayer(const char* benchName) {
    Fullscreen = false;
    CaptureDesktopMode();
    if (!CreateMainWindow()) {
        std::fprintf(stderr, "%s: the window could not be created\n", benchName);
        return false;
    }
    if (!StartAudio(-1, WindowHandle, 0)) {
        std::fprintf(stderr, "%s: no output device\n", benchName);
        DestroyMainWindow();
        return false;
    }
    CreateObjects();
    return true;
}

}  // namespace bench
