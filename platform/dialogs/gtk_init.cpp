#include "platform/dialogs/gtk_init.h"

#include <X11/Xlib.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <string>

#include "platform/window/window.h"

namespace dialogs {
namespace {

int CancelFd = -1;

gboolean CancelOpenDialogs(gint fd, GIOCondition, gpointer) {
    char buffer[64];
    while (read(fd, buffer, sizeof buffer) > 0) {
    }
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item; item = item->next) {
        if (GTK_IS_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data)))
            gtk_dialog_response(GTK_DIALOG(item->data), GTK_RESPONSE_DELETE_EVENT);
    }
    g_list_free(windows);
    return G_SOURCE_CONTINUE;
}

void WatchCancelFd() {
    if (CancelFd >= 0) g_unix_fd_add(CancelFd, G_IO_IN, CancelOpenDialogs, nullptr);
}

// SDL and GDK choose differently where both X11 and Wayland are there: the dialogs try
// the protocol of the player's window first, so they are windows of the same desktop and
// can stand over it. GDK_BACKEND, when set, still decides; before SDL's video part runs
// (no window yet) GDK chooses alone.
void TryTheWindowsProtocolFirst() {
    const std::string protocol = window::DisplayProtocol();
    if (!protocol.empty()) gdk_set_allowed_backends((protocol + ",*").c_str());
}

void ScaleTextOnce() {
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = display ? gdk_display_get_monitor(display, 0) : nullptr;
    GtkSettings* settings = gtk_settings_get_default();
    if (!monitor || !settings) return;
    gint dpi = 0;
    g_object_get(settings, "gtk-xft-dpi", &dpi, nullptr);
    const int once = FontDpiForWindowScale(dpi, gdk_monitor_get_scale_factor(monitor));
    if (once != dpi) g_object_set(settings, "gtk-xft-dpi", once, nullptr);
}

}  // namespace

int FontDpiForWindowScale(int dpi, int windowScale) {
    constexpr int BaseDpi = 96 * 1024;
    if (windowScale > 1 && dpi >= BaseDpi * windowScale) return dpi / windowScale;
    return dpi;
}

bool EnsureGtk() {
    static int state = 0;  // 0 not tried, 1 ready, -1 no display
    if (state == 0) {
        // Keep the C locale: the settings file and every number the program prints
        // must not change with the user's language.
        gtk_disable_setlocale();
        // GTK replaces the handler for a lost display connection with one that ends
        // the process at once; the program's own handler stays in charge.
        XIOErrorHandler previous = XSetIOErrorHandler(nullptr);
        XSetIOErrorHandler(previous);
        TryTheWindowsProtocolFirst();
        state = gtk_init_check(nullptr, nullptr) ? 1 : -1;
        XSetIOErrorHandler(previous);
        if (state == 1) {
            WatchCancelFd();
            ScaleTextOnce();
        }
    }
    return state == 1;
}

void CancelDialogsOnReadable(int fd) { CancelFd = fd; }

namespace {

ModalHandler OnOpening = nullptr;
ModalHandler OnWhileOpen = nullptr;
int ModalDepth = 0;
guint ModalTimer = 0;

constexpr guint ModalIntervalMs = 30;

gboolean RunWhileOpen(gpointer) {
    if (OnWhileOpen) OnWhileOpen();
    return G_SOURCE_CONTINUE;
}

}  // namespace

void SetModalHandlers(ModalHandler opening, ModalHandler whileOpen) {
    OnOpening = opening;
    OnWhileOpen = whileOpen;
}

ModalScope::ModalScope() {
    // A box over a dialog is still the same modal time.
    if (ModalDepth++ > 0) return;
    if (OnOpening) OnOpening();
    ModalTimer = g_timeout_add(ModalIntervalMs, RunWhileOpen, nullptr);
}

ModalScope::~ModalScope() {
    if (--ModalDepth > 0) return;
    if (ModalTimer != 0) g_source_remove(ModalTimer);
    ModalTimer = 0;
}

void FlushGtkEvents() {
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

}  // namespace dialogs
