/*
 * Turns window messages into state that the frame loop reads later. WM_KEYDOWN and WM_KEYUP set
 * and clear Keys, and ReleaseTappedKeys, run once the keyboard step has read them, carries out the
 * releases that had to wait; the two arrays below link these two functions. Mouse messages go on
 * to DefWindowProc after their handler has run, while the other messages handled here end with 0.
 */
#include "shell/windowproc.h"

#include "platform/window/window.h"
#include "shell/frame.h"
#include "shell/mainwindow.h"
#include "shell/mouse.h"
#include "shell/tracks.h"
#include "utils/words.h"

namespace {
// True from a key-down until the next ReleaseTappedKeys. A key held since an earlier frame, with
// no repeat since, has it false, so its key-up clears Keys at once.
bool PressedSinceFrame[256] = {};
bool ReleasePending[256] = {};
}  // namespace

void ReleaseTappedKeys() {
    for (int key = 0; key < 256; ++key) {
        if (ReleasePending[key]) Keys[key] = false;
        ReleasePending[key] = false;
        PressedSinceFrame[key] = false;
    }
}

intptr_t WindowProc(HWND handle, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
        case window::WM_ACTIVATE:
            // Only minimising stops the drawing; losing the focus does not.
            Active = HighWord(wParam) == 0;
            return 0;
        case window::WM_SIZE:
            ResizeScene(LowWord(static_cast<uintptr_t>(lParam)),
                        HighWord(static_cast<uintptr_t>(lParam)));
            return 0;
        case window::WM_CLOSE:
            window::PostQuitMessage(0);
            return 0;
        case window::WM_KEYDOWN:
            // wParam is unsigned, so this one test keeps the index inside the 256 entries.
            if (wParam < 256) {
                Keys[wParam] = true;
                PressedSinceFrame[wParam] = true;
            }
            return 0;
        case window::WM_KEYUP:
            if (wParam < 256) {
                if (PressedSinceFrame[wParam])
                    ReleasePending[wParam] = true;
                else
                    Keys[wParam] = false;
            }
            return 0;
        case window::WM_DROPFILES:
            ReplaceQueue(window::TakeDroppedFiles());
            return 0;
        case window::WM_LBUTTONDOWN:
            MouseLButtonDown(wParam, lParam);
            break;
        case window::WM_MOUSEMOVE:
            MouseMove(wParam, lParam);
            break;
        case window::WM_LBUTTONUP:
            MouseLButtonUp(wParam, lParam);
            break;
        case window::WM_MOUSEWHEEL:
            MouseWheel(handle, wParam, lParam);
            break;
        default:
            break;
    }
    return window::DefWindowProc(handle, message, wParam, lParam);
}
