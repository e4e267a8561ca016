#include "platform/window/window.h"

#include <GL/gl.h>
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <thread>
#include <vector>

#include "platform/window/displayscale.h"
#include "platform/window/keymap.h"
#include "platform/window/pacing.h"
#include "platform/window/wayland.h"
#include "utils/words.h"

namespace window {
namespace {

WNDPROC Procedure = nullptr;
HWND MainWindow = 0;  // the one top-level window, for messages from signals
std::deque<MSG> Queue;
bool QuitPosted = false;
// A close request not yet turned into WM_CLOSE, and one ever made: the second stays set,
// so loops that never reach the message step (a chain of failing loads, a drain of
// bus requests) can still see that the program is to end.
volatile sig_atomic_t CloseSignalled = 0;
volatile sig_atomic_t LastCloseSignal = 0;
volatile sig_atomic_t CloseRequested = 0;
int SignalPipe[2] = {-1, -1};
DisplayLostHandler OnDisplayLost = nullptr;
// The names of the drop being received, and of the last one complete.
std::vector<std::string> Dropping;
std::vector<std::string> Dropped;
SwapPacer Pacer;
int RefreshHz = 0;  // of the display the window was made on; 0 when it does not tell

// The event that WakeMessageWait sends (registered with SDL on first use).
Uint32 WakeEventType() {
    static const Uint32 type = SDL_RegisterEvents(1);
    return type;
}

// Two unsigned 16-bit halves, as the window system packs them.
intptr_t PackPoint(int x, int y) { return static_cast<intptr_t>(MakeWords(x, y)); }

int Scale = 1;
// The main window's name for the dialogs, once asked for.
HWND ExportedWindow = 0;
std::unique_ptr<ExportedSurface> Exported;

// SDL's video part is started again between two windows on Wayland (see CreateWindow),
// which numbers its windows from 1 again: a handle is SDL's window id in the high
// half the number of restarts, so no handle is ever given twice.
static_assert(sizeof(HWND) >= 8, "a handle holds a window id and a restart count");
uint32_t Restarts = 0;
int WindowsSinceStart = 0;

HWND HandleOf(Uint32 windowID) {
    return windowID ? (static_cast<HWND>(Restarts) << 32) | windowID : 0;
}

SDL_Window* WindowOf(HWND handle) {
    if (!handle || (handle >> 32) != Restarts) return nullptr;
    return SDL_GetWindowFromID(static_cast<Uint32>(handle & 0xFFFFFFFF));
}

bool OnWayland() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && strcmp(driver, "wayland") == 0;
}

// The Wayland output's scale (0 off Wayland, or when it cannot be told), measured on a
// probe window once a start of SDL's video part; -1 until then.
int OutputScale = -1;
int MeasuredOutputScale() {
    if (OutputScale < 0) OutputScale = OnWayland() ? WaylandOutputScale() : 0;
    return OutputScale;
}

// Screen pixels to a unit of SDL's window sizes: 1 but on a scaled Wayland output.
int WindowUnitPixels() { return std::max(MeasuredOutputScale(), 1); }

// Where SDL counts in units of several pixels (Wayland at an output scale above 1), a
// position in the window in those units becomes one in pixels.
void ToPixels(SDL_Window* w, int& x, int& y) {
    int width = 0, height = 0, pixelWidth = 0, pixelHeight = 0;
    SDL_GetWindowSize(w, &width, &height);
    SDL_GetWindowSizeInPixels(w, &pixelWidth, &pixelHeight);
    if (width <= 0 || height <= 0 || (width == pixelWidth && height == pixelHeight)) return;
    x = static_cast<int>(static_cast<int64_t>(x) * pixelWidth / width);
    y = static_cast<int>(static_cast<int64_t>(y) * pixelHeight / height);
}

// A window event's position in pixels.
intptr_t PixelPoint(Uint32 windowID, int x, int y) {
    if (SDL_Window* w = SDL_GetWindowFromID(windowID)) ToPixels(w, x, y);
    return PackPoint(x, y);
}

void Post(HWND handle, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    Queue.push_back(MSG{handle, message, wParam, lParam});
}

void PostSize(HWND handle, SDL_Window* w) {
    int width = 0, height = 0;
    SDL_GetWindowSizeInPixels(w, &width, &height);
    Post(handle, WM_SIZE, 0, PackPoint(width, height));
}

void TranslateWindowEvent(const SDL_WindowEvent& e) {
    HWND handle = HandleOf(e.windowID);
    SDL_Window* w = SDL_GetWindowFromID(e.windowID);
    if (!w) return;
    switch (e.event) {
        case SDL_WINDOWEVENT_CLOSE:
            Post(handle, WM_CLOSE, 0, 0);
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            // A minimised window reports a zero client size and the minimised flag.
            Post(handle, WM_SIZE, 0, 0);
            Post(handle, WM_ACTIVATE, MakeWords(0, 1), 0);
            break;
        case SDL_WINDOWEVENT_RESTORED:
            Post(handle, WM_ACTIVATE, 1, 0);
            PostSize(handle, w);
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            PostSize(handle, w);
            break;
        default:
            break;
    }
}

void TranslateEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_WINDOWEVENT:
            TranslateWindowEvent(e.window);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            if (e.type == SDL_KEYDOWN) Pacer.Hurry(SwapPacer::Clock::now());
            // Keys pressed with Alt held are system keys and never reach the program.
            if (e.key.keysym.mod & KMOD_ALT) break;
            int vk = VirtualKeyOf(e.key.keysym);
            if (vk == 0) break;
            Post(HandleOf(e.key.windowID), e.type == SDL_KEYDOWN ? WM_KEYDOWN : WM_KEYUP,
                 static_cast<uintptr_t>(vk), 0);
            break;
        }
        case SDL_MOUSEMOTION:
            Post(HandleOf(e.motion.windowID), WM_MOUSEMOVE, 0,
                 PixelPoint(e.motion.windowID, e.motion.x, e.motion.y));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.button != SDL_BUTTON_LEFT) break;
            if (e.type == SDL_MOUSEBUTTONDOWN) Pacer.Hurry(SwapPacer::Clock::now());
            Post(HandleOf(e.button.windowID),
                 e.type == SDL_MOUSEBUTTONDOWN ? WM_LBUTTONDOWN : WM_LBUTTONUP,
                 e.type == SDL_MOUSEBUTTONDOWN ? 1 : 0,
                 PixelPoint(e.button.windowID, e.button.x, e.button.y));
            break;
        case SDL_MOUSEWHEEL: {
            int steps = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
            if (steps == 0) break;
            int x = 0, y = 0;
            SDL_GetMouseState(&x, &y);
            int wx = 0, wy = 0;
            if (SDL_Window* w = SDL_GetWindowFromID(e.wheel.windowID)) {
                SDL_GetWindowPosition(w, &wx, &wy);
                ToPixels(w, x, y);
            }
            Post(HandleOf(e.wheel.windowID), WM_MOUSEWHEEL, MakeWords(0, steps * 120),
                 PackPoint(x + wx, y + wy));
            break;
        }
        case SDL_DROPFILE:
            if (e.drop.file) Dropping.emplace_back(e.drop.file);
            SDL_free(e.drop.file);
            break;
        case SDL_DROPCOMPLETE:
            // One message for all the names dropped together.
            if (Dropping.empty()) break;
            Dropped = std::move(Dropping);
            Dropping.clear();
            Post(HandleOf(e.drop.windowID), WM_DROPFILES, 0, 0);
            break;
        default:
            break;
    }
}

void OnCloseSignal(int signum) {
    CloseSignalled = 1;
    LastCloseSignal = signum;
    CloseRequested = 1;
    if (SignalPipe[1] >= 0) {
        ssize_t ignored = write(SignalPipe[1], "x", 1);
        (void)ignored;
    }
}

// Xlib calls this when the display connection breaks; returning would make it exit
// without the program's shutdown, so the shutdown runs here and the process ends.
int OnDisplayConnectionLost(Display*) {
    static bool running = false;
    if (!running) {
        running = true;
        fprintf(stderr, "veltra: the connection to the display was lost\n");
        if (OnDisplayLost) OnDisplayLost();
    }
    fflush(nullptr);
    _exit(0);
}

void SetColourBits(int bits) {
    int red = 8, green = 8, blue = 8;
    if (bits == 16) red = 5, green = 6, blue = 5;
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, red);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, green);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, blue);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
}

const char* Variable(const char* name) {
    const char* value = getenv(name);
    return value && *value ? value : nullptr;
}

// Said once: the desktop mode and the window both try to open the display.
void ReportNoDisplay(const char* detail) {
    static bool reported = false;
    if (reported) return;
    reported = true;
    const char* x11 = Variable("DISPLAY");
    const char* wayland = Variable("WAYLAND_DISPLAY");
    if (!x11 && !wayland) {
        fprintf(stderr,
                "veltra: there is no graphical display to open the window on: DISPLAY "
                "is not set (start the player from a desktop session)\n");
    } else {
        fprintf(stderr,
                "veltra: the graphical display %s could not be opened; is the display "
                "server running, and may this user connect to it? (%s)\n",
                x11 ? x11 : wayland, detail);
    }
    fflush(stderr);
}

// Without a display server SDL falls back to drivers that draw nowhere: the player would
// play on with a window nobody can see or close. Only a driver asked for by name is kept.
bool IsInvisibleFallback(const char* driver) {
    if (Variable("SDL_VIDEODRIVER") || !driver) return false;
    return strcmp(driver, "offscreen") == 0 || strcmp(driver, "dummy") == 0 ||
           strcmp(driver, "evdev") == 0;
}

// Once a run: on Wayland, a window without a title bar cannot be moved or closed with
// the mouse, which the user should hear of.
void ReportMissingDecorationsOnce() {
    static bool reported = false;
    if (reported) return;
    reported = true;
    const bool libdecorAllowed =
        SDL_GetHintBoolean(SDL_HINT_VIDEO_WAYLAND_ALLOW_LIBDECOR, SDL_TRUE);
    const std::string plugins = LibdecorPluginFolder();
    if (!WindowsGoUndecorated(QueryCompositor(), libdecorAllowed, HoldsLibdecorPlugin(plugins)))
        return;
    fprintf(stderr,
            "veltra: the window has no title bar: this Wayland compositor draws none, and %s "
            "(F4 still switches to fullscreen and back; SDL_VIDEODRIVER=x11 runs the player "
            "through Xwayland)\n",
            libdecorAllowed ? ("libdecor finds no plugin in " + plugins + " to draw one").c_str()
                            : "libdecor is switched off");
    fflush(stderr);
}

}  // namespace

bool InitVideo() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
    // The program handles its own signals; a fullscreen window stays up when a dialog
    // takes the focus.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // The screen saver and the monitor's power saving stay the desktop's business.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        ReportNoDisplay(SDL_GetError());
        return false;
    }
    if (IsInvisibleFallback(SDL_GetCurrentVideoDriver())) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        ReportNoDisplay("no display server answered");
        return false;
    }
    XSetIOErrorHandler(OnDisplayConnectionLost);
    WindowsSinceStart = 0;
    OutputScale = -1;
    return true;
}

namespace {

void RestartVideo() {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    ++Restarts;
    InitVideo();
}

}  // namespace

std::string DisplayProtocol() {
    const char* driver = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : nullptr;
    if (driver && (strcmp(driver, "x11") == 0 || strcmp(driver, "wayland") == 0)) return driver;
    return "";
}

int DesktopDisplayScale() {
    return InitVideo() ? ScaleOf(GatherScaleFacts(MeasuredOutputScale())) : 1;
}

int DisplayScale() { return Scale; }

void SetDisplayScale(int scale) {
    Scale = std::clamp(scale, MinimumDisplayScale, MaximumDisplayScale);
}

DisplayMode GetDesktopMode() {
    DisplayMode mode;
    if (!InitVideo()) return mode;
    SDL_DisplayMode sdl{};
    if (SDL_GetDesktopDisplayMode(0, &sdl) == 0) {
        // Wayland gives the desktop in units of the output scale.
        const int ratio = WindowUnitPixels();
        mode.Width = sdl.w * ratio;
        mode.Height = sdl.h * ratio;
        mode.Bits = static_cast<int>(SDL_BITSPERPIXEL(sdl.format));
        if (mode.Bits == 24) mode.Bits = 32;  // 24 colour bits in 32-bit pixels
    }
    return mode;
}

bool RegisterWindowClass(WNDPROC procedure) {
    Procedure = procedure;
    return procedure != nullptr;
}

bool UnregisterWindowClass() {
    bool registered = Procedure != nullptr;
    Procedure = nullptr;
    return registered;
}

HWND CreateWindow(const std::string& title, int width, int height, bool fullscreen, int colorBits) {
    if (!InitVideo()) return 0;
    // SDL 2.26 on Wayland with libdecor crashes in its frame callbacks when a second
    // window follows the first; started again, its video part has a fresh libdecor
    // context for every window, which keeps the title bar libdecor draws.
    if (OnWayland() && WindowsSinceStart > 0) RestartVideo();
    if (OnWayland()) ReportMissingDecorationsOnce();
    SetColourBits(colorBits);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
    flags |=
        fullscreen ? (SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS) : SDL_WINDOW_RESIZABLE;
    // The size SDL takes is in its units, of several pixels each on a scaled Wayland output.
    const int ratio = WindowUnitPixels();
    SDL_Window* w = SDL_CreateWindow(title.c_str(), 0, 0, std::max(width / ratio, 1),
                                     std::max(height / ratio, 1), flags);
    if (!w) {
        fprintf(stderr, "veltra: the window could not be created: %s\n", SDL_GetError());
        return 0;
    }
    ++WindowsSinceStart;
    MainWindow = HandleOf(SDL_GetWindowID(w));
    return MainWindow;
}

bool DestroyWindow(HWND handle) {
    SDL_Window* w = WindowOf(handle);
    if (!w) return false;
    if (ExportedWindow == handle) {
        Exported.reset();
        ExportedWindow = 0;
    }
    SDL_DestroyWindow(w);
    if (handle == MainWindow) MainWindow = 0;
    // Messages still queued for the old window must not reach the new one.
    std::deque<MSG> kept;
    for (const MSG& m : Queue)
        if (m.Window != handle || m.Message == WM_QUIT) kept.push_back(m);
    Queue.swap(kept);
    return true;
}

HWND MainWindowHandle() { return WindowOf(MainWindow) ? MainWindow : 0; }

NativeWindow NativeWindowOf(HWND handle) {
    NativeWindow native;
    SDL_Window* w = WindowOf(handle);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!w || !SDL_GetWindowWMInfo(w, &info)) return native;
    if (info.subsystem == SDL_SYSWM_X11) native.X11Window = info.info.x11.window;
    if (info.subsystem == SDL_SYSWM_WAYLAND) {
        native.WaylandDisplay = info.info.wl.display;
        native.WaylandSurface = info.info.wl.surface;
    }
    return native;
}

std::string ExportedHandleOf(HWND handle) {
    if (!OnWayland() || !WindowOf(handle)) return "";
    if (ExportedWindow != handle) {
        const NativeWindow native = NativeWindowOf(handle);
        Exported =
            std::make_unique<ExportedSurface>(static_cast<wl_display*>(native.WaylandDisplay),
                                              static_cast<wl_surface*>(native.WaylandSurface));
        ExportedWindow = handle;
    }
    return Exported->Handle();
}

HDC GetDC(HWND handle) { return WindowOf(handle) ? NewDeviceContext() : 0; }

bool ReleaseDC(HWND handle, HDC dc) { return WindowOf(handle) != nullptr && dc != 0; }

uintptr_t CreateContext(HWND handle) {
    SDL_Window* w = WindowOf(handle);
    if (!w) return 0;
    SDL_GLContext context = SDL_GL_CreateContext(w);
    if (!context) fprintf(stderr, "veltra: no OpenGL context: %s\n", SDL_GetError());
    // Swaps follow the display's refresh, late frames going out at once where the
    // driver can do that, as a desktop driver does by default.
    if (context && SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
    // Whether they really wait is judged from the new context's first frames.
    SDL_DisplayMode mode{};
    RefreshHz = SDL_GetCurrentDisplayMode(std::max(0, SDL_GetWindowDisplayIndex(w)), &mode) == 0
                    ? mode.refresh_rate
                    : 0;
    Pacer.Restart();
    return reinterpret_cast<uintptr_t>(context);
}

bool MakeCurrent(HWND handle, uintptr_t context) {
    SDL_Window* w = WindowOf(handle);
    if (context == 0) return SDL_GL_MakeCurrent(w, nullptr) == 0;
    if (!w) return false;
    return SDL_GL_MakeCurrent(w, reinterpret_cast<SDL_GLContext>(context)) == 0;
}

bool DeleteContext(uintptr_t context) {
    if (context == 0) return false;
    SDL_GL_DeleteContext(reinterpret_cast<SDL_GLContext>(context));
    return true;
}

void CentreWindow(HWND handle) {
    SDL_Window* w = WindowOf(handle);
    if (!w) return;
    // The window with its frame is centred, so the frame's size must be known: the
    // window manager tells it shortly after the window is mapped (none: no frame).
    int top = 0, left = 0, bottom = 0, right = 0;
    for (int tries = 0; tries < 30; ++tries) {
        SDL_PumpEvents();
        if (SDL_GetWindowBordersSize(w, &top, &left, &bottom, &right) == 0 &&
            top + left + bottom + right > 0)
            break;
        SDL_Delay(10);
    }
    // The primary output, not whichever one holds the window's first position: SDL
    // lists the primary output as display 0.
    constexpr int PrimaryDisplay = 0;
    SDL_Rect screen{};
    SDL_GetDisplayBounds(PrimaryDisplay, &screen);
    int width = 0, height = 0;
    SDL_GetWindowSize(w, &width, &height);
    // Division truncating toward zero: a window larger than the screen gets a
    // negative position.
    int x = (screen.w - (width + left + right)) / 2 + left;
    int y = (screen.h - (height + top + bottom)) / 2 + top;
    SDL_SetWindowPosition(w, screen.x + x, screen.y + y);
}

void ShowWindow(HWND handle) {
    if (SDL_Window* w = WindowOf(handle)) {
        SDL_ShowWindow(w);
        SDL_RaiseWindow(w);
    }
}

void SetWindowText(HWND handle, const std::string& text) {
    if (SDL_Window* w = WindowOf(handle)) SDL_SetWindowTitle(w, text.c_str());
}

void RaiseWindow(HWND handle) {
    SDL_Window* w = WindowOf(handle);
    if (!w) return;
    if (SDL_GetWindowFlags(w) & SDL_WINDOW_MINIMIZED) SDL_RestoreWindow(w);
    SDL_RaiseWindow(w);
}

std::vector<std::string> TakeDroppedFiles() {
    std::vector<std::string> names = std::move(Dropped);
    Dropped.clear();
    return names;
}

void SwapBuffers(HWND handle) {
    SDL_Window* w = WindowOf(handle);
    if (!w) return;
    SDL_GL_SwapWindow(w);
    Pacer.Swapped(SwapPacer::Clock::now(), RefreshHz);
}

void SetSwapPacing(bool paced) { Pacer.Enable(paced); }

namespace {

struct KeptFrame {
    int Width = 0;
    int Height = 0;
    std::vector<unsigned char> Pixels;  // RGBA, bottom row first
};
KeptFrame Kept;

// True when an expose of the main window waited; the exposes are taken out of the
// queue, every other event stays for the frame loop.
int TakeExpose(void* exposed, SDL_Event* e) {
    if (e->type == SDL_WINDOWEVENT && e->window.event == SDL_WINDOWEVENT_EXPOSED &&
        HandleOf(e->window.windowID) == MainWindow) {
        *static_cast<bool*>(exposed) = true;
        return 0;
    }
    return 1;
}

}  // namespace

void KeepLastFrame() {
    Kept = KeptFrame();
    SDL_Window* w = WindowOf(MainWindow);
    if (!w || !SDL_GL_GetCurrentContext()) return;
    SDL_GL_GetDrawableSize(w, &Kept.Width, &Kept.Height);
    if (Kept.Width <= 0 || Kept.Height <= 0) return;
    Kept.Pixels.resize(static_cast<size_t>(Kept.Width) * Kept.Height * 4);
    // Reading the front buffer gives nothing on Mesa's software drivers; the back
    // buffer there still holds the frame just swapped (elsewhere it holds a frame
    // or two before it, which is as good for a picture that stands still).
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPushAttrib(GL_PIXEL_MODE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, Kept.Width, Kept.Height, GL_RGBA, GL_UNSIGNED_BYTE, Kept.Pixels.data());
    glPopAttrib();
    glPopClientAttrib();
}

void ShowKeptFrameOnExpose() {
    SDL_Window* w = WindowOf(MainWindow);
    if (!w || Kept.Pixels.empty() || !SDL_GL_GetCurrentContext()) return;
    SDL_PumpEvents();
    bool exposed = false;
    SDL_FilterEvents(TakeExpose, &exposed);
    if (!exposed) return;
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_FOG);
    glDisable(GL_LIGHTING);
    glViewport(0, 0, Kept.Width, Kept.Height);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelZoom(1.0f, 1.0f);
    glDrawBuffer(GL_BACK);
    glRasterPos2f(-1.0f, -1.0f);  // the bottom-left corner
    glDrawPixels(Kept.Width, Kept.Height, GL_RGBA, GL_UNSIGNED_BYTE, Kept.Pixels.data());
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopClientAttrib();
    glPopAttrib();
    SDL_GL_SwapWindow(w);
}

namespace {

// Takes window messages as they come until the frame is due; a wake-up (a call on the
// bus, a track's end) makes it due at once, since only a frame serves it.
void WaitForFrame(SwapPacer::Clock::time_point due) {
    while (Queue.empty() && !CloseSignalled) {
        const SwapPacer::Clock::duration left = due - SwapPacer::Clock::now();
        if (left <= SwapPacer::Clock::duration::zero()) return;
        const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(left);
        if (milliseconds.count() < 1) {
            std::this_thread::sleep_for(left);
            return;
        }
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, static_cast<int>(milliseconds.count())) == 1) {
            bool woken = e.type == WakeEventType();
            TranslateEvent(e);
            while (SDL_PollEvent(&e)) {
                woken = woken || e.type == WakeEventType();
                TranslateEvent(e);
            }
            if (woken) return;
        }
    }
}

}  // namespace

bool PeekMessage(MSG& message) {
    if (CloseSignalled) {
        CloseSignalled = 0;
        // Ahead of whatever waits: a drop queued before the request must not load first.
        if (MainWindow)
            Queue.push_front(MSG{MainWindow, WM_CLOSE, 0, 0});
        else
            PostQuitMessage(0);
    }
    if (Queue.empty() && SDL_WasInit(SDL_INIT_VIDEO)) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) TranslateEvent(e);
        if (Queue.empty() && Pacer.Pacing()) WaitForFrame(Pacer.NextFrame());
    }
    if (Queue.empty()) return false;
    message = Queue.front();
    Queue.pop_front();
    return true;
}

void WakeMessageWait() {
    // SDL's queue may be pushed to from any thread; the event stands for nothing.
    const Uint32 type = WakeEventType();
    if (type == static_cast<Uint32>(-1) || !SDL_WasInit(SDL_INIT_VIDEO)) return;
    SDL_Event wake{};
    wake.type = type;
    SDL_PushEvent(&wake);
}

bool WaitMessage(int timeoutMs) {
    if (!Queue.empty() || CloseSignalled) return true;
    SDL_Event e;
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_WaitEventTimeout(&e, timeoutMs) == 1) TranslateEvent(e);
    return !Queue.empty() || CloseSignalled;
}

intptr_t DispatchMessage(const MSG& message) {
    if (!Procedure || message.Message == WM_QUIT) return 0;
    return Procedure(message.Window, message.Message, message.WParam, message.LParam);
}

intptr_t DefWindowProc(HWND, uint32_t, uintptr_t, intptr_t) { return 0; }

void PostQuitMessage(int exitCode) {
    if (QuitPosted) return;
    QuitPosted = true;
    Post(0, WM_QUIT, static_cast<uintptr_t>(exitCode), 0);
}

void PostCloseRequest() {
    CloseSignalled = 1;
    CloseRequested = 1;
    WakeMessageWait();
}

bool ClosePending() { return CloseRequested || QuitPosted; }

void ScreenToClient(HWND handle, int& x, int& y) {
    int wx = 0, wy = 0;
    if (SDL_Window* w = WindowOf(handle)) SDL_GetWindowPosition(w, &wx, &wy);
    x -= wx;
    y -= wy;
}

bool GetCursorPos(int& x, int& y) {
    SDL_Window* focus = SDL_GetMouseFocus();
    if (!focus || HandleOf(SDL_GetWindowID(focus)) != MainWindow) return false;
    SDL_GetMouseState(&x, &y);
    ToPixels(focus, x, y);
    return true;
}

void InstallSignalHandlers() {
    if (SignalPipe[0] < 0 && pipe2(SignalPipe, O_NONBLOCK | O_CLOEXEC) != 0)
        SignalPipe[0] = SignalPipe[1] = -1;
    struct sigaction action {};
    action.sa_handler = OnCloseSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

int CloseSignalFd() { return SignalPipe[0]; }

int CloseSignalNumber() { return LastCloseSignal; }

void SetDisplayLostHandler(DisplayLostHandler handler) { OnDisplayLost = handler; }

void InjectMessage(const MSG& message) { Queue.push_back(message); }

}  // namespace window
