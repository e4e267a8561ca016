// The test display's X resources, as xrdb sets them, for the scope of one test. Included
// after GoogleTest: Xlib's macros (None, Bool) would break its headers.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <string>

class XResources {
public:
    explicit XResources(const std::string& text) : Connection(XOpenDisplay(nullptr)) {
        if (!Connection) return;
        XChangeProperty(Connection, DefaultRootWindow(Connection), XA_RESOURCE_MANAGER, XA_STRING,
                        8, PropModeReplace, reinterpret_cast<const unsigned char*>(text.data()),
                        static_cast<int>(text.size()));
        XSync(Connection, False);
    }
    ~XResources() {
        if (!Connection) return;
        XDeleteProperty(Connection, DefaultRootWindow(Connection), XA_RESOURCE_MANAGER);
        XCloseDisplay(Connection);
    }
    XResources(const XResources&) = delete;
    XResources& operator=(const XResources&) = delete;

    Display* Connection;
};
