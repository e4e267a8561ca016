#include "platform/dialogs/gtk_init.h"

#include <gtk/gtk.h>

namespace dialogs {

bool EnsureGtk() {
    static int state = 0;  // 0 not tried, 1 ready, -1 no display
    if (state == 0) {
        // Keep the C locale: the settings file and every number the program prints
        // must not change with the user's language.
        gtk_disable_setlocale();
        state = gtk_init_check(nullptr, nullptr) ? 1 : -1;
    }
    return state == 1;
}

void FlushGtkEvents() {
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

}  // namespace dialogs
