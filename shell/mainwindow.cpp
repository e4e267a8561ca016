#include "shell/mainwindow.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include "overlay/glfont.h"
#include "platform/dialogs/msgbox.h"
#include "platform/window/window.h"
#include "resources/textures.h"
#include "settings/commons.h"
#include "shell/frame.h"
#include "shell/windowproc.h"

using dialogs::MB_ICONERROR;
using dialogs::MB_ICONINFORMATION;
using dialogs::MB_ICONWARNING;
using dialogs::MessageBox;

uintptr_t RenderContext = 0;
int32_t DesktopWidth = 0;
int32_t DesktopHeight = 0;
int32_t DesktopBits = 0;

namespace {

void (*BeforeFailureBox)() = nullptr;

// The window could not be made: what must not go on behind the box ends first.
bool Fail(const char* text, const char* caption, unsigned type) {
    if (BeforeFailureBox) BeforeFailureBox();
    MessageBox(text, caption, type);
    return false;
}

// The window failed at a step after its creation: release it, then tell the user.
bool FailCreation(const char* text) {
    DestroyMainWindow();
    return Fail(text, "Error", MB_ICONWARNING);
}

// Fullscreen covers the desktop in the mode captured at start-up; it is refused
// when that mode is unknown (no usable display mode was reported).
bool ChangeToDesktopMode() { return DesktopWidth > 0 && DesktopHeight > 0; }

}  // namespace

void CaptureDesktopMode() {
    window::DisplayMode mode = window::GetDesktopMode();
    DesktopWidth = mode.Width;
    DesktopHeight = mode.Height;
    DesktopBits = mode.Bits;
}

void CaptureDisplayScale(int32_t fromCommandLine) {
    int32_t scale = fromCommandLine;
    if (scale == 0) scale = Settings.Scale;
    window::SetDisplayScale(scale > 0 ? scale : window::DesktopDisplayScale());
}

bool RegisterWindowClass() { return window::RegisterWindowClass(WindowProc); }

bool CreateMainWindow(void (*beforeFailureBox)()) {
    BeforeFailureBox = beforeFailureBox;
    // 880 x 600 pixels of a 96-dpi screen.
    ScreenWidth = Scaled(880);
    ScreenHeight = Scaled(600);
    int colorBits = 32;

    if (!RegisterWindowClass())
        return Fail("Failed To Register The Window Class.", "Error", MB_ICONERROR);
    if (Fullscreen && !ChangeToDesktopMode()) {
        int answer = MessageBox("This FullScreen Mode Is Not Supported. Use Windowed Mode Instead?",
                                "Warning", dialogs::MB_YESNO | MB_ICONWARNING);
        if (answer == dialogs::IDYES) {
            Fullscreen = false;
        } else {
            return Fail("Program Will Now Close.", "Error", MB_ICONERROR);
        }
    }
    if (Fullscreen) {
        ScreenWidth = DesktopWidth;
        ScreenHeight = DesktopHeight;
        colorBits = DesktopBits;
    }

    WindowHandle = window::CreateWindow("Veltra", ScreenWidth, ScreenHeight, Fullscreen, colorBits);
    if (WindowHandle == 0) return FailCreation("Window creation error.");
    DeviceContext = window::GetDC(WindowHandle);
    if (DeviceContext == 0) return FailCreation("Cant't create a GL device context.");
    RenderContext = window::CreateContext(WindowHandle);
    if (RenderContext == 0) return FailCreation("Cant't create a GL rendering context.");
    if (!window::MakeCurrent(WindowHandle, RenderContext))
        return FailCreation("Cant't activate the GL rendering context.");

    // Shown first: the frame around the window is known only once it is on screen.
    window::ShowWindow(WindowHandle);
    if (!Fullscreen) window::CentreWindow(WindowHandle);
    ResizeScene(ScreenWidth, ScreenHeight);
    if (!InitOpenGL()) return FailCreation("Initialization failed.");
    return true;
}

void DestroyMainWindow() {
    // Leaving fullscreen needs no display mode to be put back: the fullscreen window
    // covers the desktop in its own mode and goes with the window.
    if (RenderContext != 0) {
        // Textures belong to the context: they are deleted while it is still current.
        DeleteTextures();
        if (!window::MakeCurrent(WindowHandle, 0))
            MessageBox("Release of DC and RC failed.", " Shutdown Error", MB_ICONERROR);
        if (!window::DeleteContext(RenderContext))
            MessageBox("Release of Rendering Context failed.", " Shutdown Error", MB_ICONERROR);
        RenderContext = 0;
    }
    if (DeviceContext != 0) {
        if (!window::ReleaseDC(WindowHandle, DeviceContext))
            MessageBox("Release of Device Context failed.", " Shutdown Error", MB_ICONERROR);
        DeviceContext = 0;
    }
    if (WindowHandle != 0) {
        if (!window::DestroyWindow(WindowHandle))
            MessageBox("Could not release hWnd.", " Shutdown Error", MB_ICONERROR);
        WindowHandle = 0;
    }
    if (!window::UnregisterWindowClass())
        MessageBox("Could Not Unregister Class.", "SHUTDOWN ERROR", MB_ICONINFORMATION);
}

void ResizeScene(int32_t width, int32_t height) {
    if (height == 0) height = 1;  // a minimised window reports a zero client size
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, static_cast<double>(width) / static_cast<double>(height), 0.1, 100.0);
    glMatrixMode(GL_MODELVIEW);
    ScreenWidth = width;
    ScreenHeight = height;
}

bool InitOpenGL() {
    SetFixedState();
    return InitTextures();
}

void SetFixedState() {
    glShadeModel(GL_SMOOTH);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glEnable(GL_COLOR_MATERIAL);
}
