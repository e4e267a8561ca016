#include "platform/offscreen/offscreen.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <pthread.h>

#include <mutex>

namespace offscreen {
namespace {

// The framebuffer calls are OpenGL 3.0 (and ARB_framebuffer_object): they are looked up
// at run time, as the GL headers declare them only as extensions. Each is named once here,
// with its pointer type.
#define VELTRA_FRAMEBUFFER_CALLS(X)                              \
    X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers)                 \
    X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)           \
    X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)                 \
    X(PFNGLGENRENDERBUFFERSPROC, GenRenderbuffers)               \
    X(PFNGLDELETERENDERBUFFERSPROC, DeleteRenderbuffers)         \
    X(PFNGLBINDRENDERBUFFERPROC, BindRenderbuffer)               \
    X(PFNGLRENDERBUFFERSTORAGEPROC, RenderbufferStorage)         \
    X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, FramebufferRenderbuffer) \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus)   \
    X(PFNGLFENCESYNCPROC, FenceSync)                             \
    X(PFNGLCLIENTWAITSYNCPROC, ClientWaitSync)                   \
    X(PFNGLDELETESYNCPROC, DeleteSync)

struct FramebufferCalls {
#define VELTRA_FRAMEBUFFER_DECLARE(type, name) type name = nullptr;
    VELTRA_FRAMEBUFFER_CALLS(VELTRA_FRAMEBUFFER_DECLARE)
#undef VELTRA_FRAMEBUFFER_DECLARE

    // True when every call was found.
    bool Load() {
        bool found = true;
#define VELTRA_FRAMEBUFFER_LOOK(type, name)                       \
    name = reinterpret_cast<type>(eglGetProcAddress("gl" #name)); \
    found = found && name != nullptr;
        VELTRA_FRAMEBUFFER_CALLS(VELTRA_FRAMEBUFFER_LOOK)
#undef VELTRA_FRAMEBUFFER_LOOK
        return found;
    }
};

FramebufferCalls Calls;

// The calls are looked up once for the process, whichever thread makes the first surface:
// EGL's addresses of them do not change with the context.
bool LoadCallsOnce() {
    static std::once_flag loading;
    static bool loaded = false;
    std::call_once(loading, [] { loaded = Calls.Load(); });
    return loaded;
}

// One EGL display for the process, initialised with the first surface and kept while the
// process lives: every surface gets the same handle for it, and terminating it would unload
// the driver while its own allocations are still about (leak checkers then cannot tell
// whose they are).
std::mutex DisplayLock;
EGLDisplay SharedDisplay = EGL_NO_DISPLAY;

bool HasExtension(const char* list, const std::string& name) {
    if (list == nullptr) return false;
    const std::string all = std::string(" ") + list + " ";
    return all.find(" " + name + " ") != std::string::npos;
}

// Mesa's surfaceless platform needs no display server at all; the device platform is
// the next best where a driver offers no surfaceless one.
EGLDisplay OpenDisplay(std::string& reason) {
    const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
        reason = "EGL offers no platform displays (EGL_EXT_platform_base)";
        return EGL_NO_DISPLAY;
    }
    if (HasExtension(client, "EGL_MESA_platform_surfaceless")) {
        EGLDisplay display =
            getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr)) return display;
    }
    auto queryDevices =
        reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
    if (HasExtension(client, "EGL_EXT_platform_device") && queryDevices) {
        EGLDeviceEXT devices[16];
        EGLint count = 0;
        if (queryDevices(16, devices, &count)) {
            for (EGLint i = 0; i < count; ++i) {
                EGLDisplay display =
                    getPlatformDisplay(EGL_PLATFORM_DEVICE_EXT, devices[i], nullptr);
                if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr))
                    return display;
            }
        }
    }
    reason =
        "no EGL display without a window system (Mesa's surfaceless platform or an "
        "EGL device) could be opened";
    return EGL_NO_DISPLAY;
}

EGLDisplay UseDisplay(std::string& reason) {
    std::lock_guard<std::mutex> guard(DisplayLock);
    if (SharedDisplay == EGL_NO_DISPLAY) SharedDisplay = OpenDisplay(reason);
    return SharedDisplay;
}

// A desktop OpenGL context with no version asked for, which Mesa makes of the
// compatibility profile: glBegin, display lists and glBitmap all work. With share, it
// shares that context's objects (textures, renderbuffers, lists, sync objects).
EGLContext MakeContext(EGLDisplay display, std::string& reason, EGLContext share = EGL_NO_CONTEXT) {
    if (!eglBindAPI(EGL_OPENGL_API)) {
        reason = "EGL offers no desktop OpenGL";
        return EGL_NO_CONTEXT;
    }
    const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
    if (!HasExtension(extensions, "EGL_KHR_surfaceless_context")) {
        reason = "EGL cannot draw without a surface (EGL_KHR_surfaceless_context)";
        return EGL_NO_CONTEXT;
    }
    EGLConfig config = nullptr;
    if (!HasExtension(extensions, "EGL_KHR_no_config_context")) {
        const EGLint wanted[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE,
                                 EGL_PBUFFER_BIT, EGL_NONE};
        EGLint found = 0;
        if (!eglChooseConfig(display, wanted, &config, 1, &found) || found == 0) {
            reason = "EGL has no configuration for desktop OpenGL";
            return EGL_NO_CONTEXT;
        }
    }
    EGLContext context = eglCreateContext(display, config, share, nullptr);
    if (context == EGL_NO_CONTEXT) reason = "EGL could not make a desktop OpenGL context";
    return context;
}

}  // namespace

std::unique_ptr<Surface> Surface::Create(int width, int height, std::string& reason, int pictures) {
    if (pictures < 1) pictures = 1;
    if (width <= 0 || height <= 0 || width > MaxSide || height > MaxSide) {
        reason = "a picture size of " + std::to_string(width) + "x" + std::to_string(height) +
                 " cannot be drawn";
        return nullptr;
    }
    std::unique_ptr<Surface> surface(new Surface());
    surface->width_ = width;
    surface->height_ = height;
    surface->display_ = UseDisplay(reason);
    if (surface->display_ == EGL_NO_DISPLAY) {
        surface->display_ = nullptr;
        return nullptr;
    }
    surface->context_ = MakeContext(surface->display_, reason);
    if (surface->context_ == EGL_NO_CONTEXT) return nullptr;
    if (!surface->MakeCurrent()) {
        reason = "the offscreen OpenGL context could not be made current";
        return nullptr;
    }
    if (!LoadCallsOnce()) {
        reason = "the OpenGL driver has no framebuffer objects";
        return nullptr;
    }
    GLint largest = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &largest);
    if (width > largest || height > largest) {
        reason = "the OpenGL driver draws pictures of at most " + std::to_string(largest) +
                 " pixels a side";
        return nullptr;
    }
    // Each picture has a depth buffer and a drawing context of its own: the renderer's
    // threads belong to a context, so each picture's drawing is finished by its own while
    // the next is drawn, and clearing one waits for nothing the other is drawn with.
    surface->pictures_.resize(static_cast<size_t>(pictures));
    surface->readsOf_.assign(static_cast<size_t>(pictures), 0);
    for (Picture& picture : surface->pictures_) {
        picture.Context = &picture == &surface->pictures_.front()
                              ? surface->context_
                              : MakeContext(surface->display_, reason, surface->context_);
        if (picture.Context == EGL_NO_CONTEXT ||
            !eglMakeCurrent(surface->display_, EGL_NO_SURFACE, EGL_NO_SURFACE, picture.Context)) {
            if (reason.empty()) reason = "a further offscreen context could not be made";
            return nullptr;
        }
        if (!surface->MakeFramebuffer(picture, reason)) return nullptr;
        glViewport(0, 0, width, height);
    }
    if (!surface->MakeReadingFramebuffers(reason)) return nullptr;
    surface->DrawInto(0);
    surface->dc_ = NewDeviceContext();
    return surface;
}

// Framebuffers are a context's own, renderbuffers are shared: the picture's context is
// current, and the first picture's makes the renderbuffers.
bool Surface::MakeFramebuffer(Picture& picture, std::string& reason) {
    Calls.GenFramebuffers(1, &picture.Framebuffer);
    Calls.BindFramebuffer(GL_FRAMEBUFFER, picture.Framebuffer);
    Calls.GenRenderbuffers(1, &picture.Colour);
    Calls.BindRenderbuffer(GL_RENDERBUFFER, picture.Colour);
    Calls.RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width_, height_);
    Calls.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  picture.Colour);
    Calls.GenRenderbuffers(1, &picture.Depth);
    Calls.BindRenderbuffer(GL_RENDERBUFFER, picture.Depth);
    Calls.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, width_, height_);
    Calls.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                  picture.Depth);
    Calls.BindRenderbuffer(GL_RENDERBUFFER, 0);
    if (Calls.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        reason = "the OpenGL driver cannot draw into a framebuffer of " + std::to_string(width_) +
                 "x" + std::to_string(height_);
        return false;
    }
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    return true;
}

// A reading context waits only for what it was asked to read, where reading in the drawing
// context would wait for everything drawn so far, the picture being drawn included.
bool Surface::MakeReadingFramebuffers(std::string& reason) {
    reader_ = MakeContext(display_, reason, context_);
    if (reader_ == EGL_NO_CONTEXT) return false;
    if (!eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, reader_)) {
        reason = "the offscreen reading context could not be made current";
        return false;
    }
    bool complete = true;
    for (Picture& picture : pictures_) {
        Calls.GenFramebuffers(1, &picture.Reading);
        Calls.BindFramebuffer(GL_READ_FRAMEBUFFER, picture.Reading);
        Calls.FramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                      picture.Colour);
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        complete = complete &&
                   Calls.CheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    if (!complete) reason = "the OpenGL driver cannot read a framebuffer from a second context";
    drawing_ = 0;
    return MakeCurrent() && complete;
}

void* Surface::EndDrawing() {
    GLsync drawn = Calls.FenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    pictures_[static_cast<size_t>(drawing_)].Fences.push_back(drawn);
    // What was drawn goes to the renderer's threads now, not when it is read.
    glFlush();
    return drawn;
}

void Surface::DrawInto(int picture) {
    if (picture < 0 || picture >= Pictures()) return;
    if (picture != drawing_) EndDrawing();
    {
        // A picture still being read is not drawn over.
        std::unique_lock<std::mutex> guard(readLock_);
        readChanged_.wait(guard, [&] { return readsOf_[static_cast<size_t>(picture)] == 0; });
    }
    drawing_ = picture;
    MakeCurrent();
    // No read is waiting on the picture's sync objects any more.
    Picture& next = pictures_[static_cast<size_t>(picture)];
    for (void* fence : next.Fences) Calls.DeleteSync(static_cast<GLsync>(fence));
    next.Fences.clear();
    Calls.BindFramebuffer(GL_FRAMEBUFFER, next.Framebuffer);
}

void Surface::SetUpEachContext(const std::function<void()>& setUp) {
    const int drawing = drawing_;
    for (int i = 0; i < Pictures(); ++i) {
        drawing_ = i;
        MakeCurrent();
        Calls.BindFramebuffer(GL_FRAMEBUFFER, pictures_[static_cast<size_t>(i)].Framebuffer);
        setUp();
    }
    drawing_ = drawing;
    MakeCurrent();
    Calls.BindFramebuffer(GL_FRAMEBUFFER, pictures_[static_cast<size_t>(drawing)].Framebuffer);
}

Surface::~Surface() {
    StopReading();
    if (reader_ != nullptr &&
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, reader_) == EGL_TRUE) {
        for (Picture& picture : pictures_)
            if (picture.Reading != 0) Calls.DeleteFramebuffers(1, &picture.Reading);
    }
    for (Picture& picture : pictures_) {
        if (picture.Context == nullptr ||
            eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, picture.Context) != EGL_TRUE)
            continue;
        Calls.BindFramebuffer(GL_FRAMEBUFFER, 0);
        for (void* fence : picture.Fences) Calls.DeleteSync(static_cast<GLsync>(fence));
        if (picture.Framebuffer != 0) Calls.DeleteFramebuffers(1, &picture.Framebuffer);
        if (picture.Colour != 0) Calls.DeleteRenderbuffers(1, &picture.Colour);
        if (picture.Depth != 0) Calls.DeleteRenderbuffers(1, &picture.Depth);
    }
    if (display_ != nullptr) {
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (reader_ != nullptr) eglDestroyContext(display_, reader_);
        for (Picture& picture : pictures_)
            if (picture.Context != nullptr && picture.Context != context_)
                eglDestroyContext(display_, picture.Context);
        if (context_ != nullptr) eglDestroyContext(display_, context_);
    }
}

bool Surface::MakeCurrent() {
    void* context = pictures_.empty() ? context_ : pictures_[static_cast<size_t>(drawing_)].Context;
    return eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context) == EGL_TRUE;
}

void Surface::ReadPixels(int picture, uint8_t* rgba) {
    ReadPixelsLater(picture, rgba, [] {});
    WaitForReads();
}

void Surface::ReadPixelsLater(int picture, uint8_t* rgba, std::function<void()> done) {
    if (picture < 0 || picture >= Pictures()) return;
    // The read waits for all that was drawn into the picture: so far, when it is the one being
    // drawn, else up to when the drawing moved on from it.
    Picture& read = pictures_[static_cast<size_t>(picture)];
    void* drawn = picture == drawing_   ? EndDrawing()
                  : read.Fences.empty() ? nullptr
                                        : read.Fences.back();
    // The reading context is current on that thread for as long as the surface lives.
    if (!readingThread_.joinable()) readingThread_ = std::thread(&Surface::ReadLoop, this);
    std::lock_guard<std::mutex> guard(readLock_);
    ++readsOf_[static_cast<size_t>(picture)];
    reads_.push_back({picture, drawn, rgba, std::move(done)});
    readChanged_.notify_all();
}

void Surface::WaitForReads() {
    std::unique_lock<std::mutex> guard(readLock_);
    readChanged_.wait(guard, [this] {
        for (int count : readsOf_)
            if (count > 0) return false;
        return true;
    });
}

void Surface::ReadLoop() {
    pthread_setname_np(pthread_self(), "veltra-reader");
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, reader_);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    for (;;) {
        Read read;
        {
            std::unique_lock<std::mutex> guard(readLock_);
            readChanged_.wait(guard, [this] { return stopReading_ || !reads_.empty(); });
            if (reads_.empty()) break;
            read = std::move(reads_.front());
            reads_.pop_front();
        }
        // The drawing context's sync object: this waits for that picture alone.
        if (read.Drawn)
            Calls.ClientWaitSync(static_cast<GLsync>(read.Drawn), GL_SYNC_FLUSH_COMMANDS_BIT,
                                 GL_TIMEOUT_IGNORED);
        Calls.BindFramebuffer(GL_READ_FRAMEBUFFER,
                              pictures_[static_cast<size_t>(read.Picture)].Reading);
        glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, read.Rgba);
        read.Done();
        std::lock_guard<std::mutex> guard(readLock_);
        --readsOf_[static_cast<size_t>(read.Picture)];
        readChanged_.notify_all();
    }
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

void Surface::StopReading() {
    if (!readingThread_.joinable()) return;
    {
        std::lock_guard<std::mutex> guard(readLock_);
        stopReading_ = true;
        readChanged_.notify_all();
    }
    readingThread_.join();
}

}  // namespace offscreen
