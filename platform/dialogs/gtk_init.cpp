#include "platform/dialogs/gtk_init.h"

#include <X11/Xlib.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <unistd.h>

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

}  // namespace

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
        state = gtk_init_check(nullptr, nullptr) ? 1 : -1;
        XSetIOErrorHandler(previous);
        if (state == 1) WatchCancelFd();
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
