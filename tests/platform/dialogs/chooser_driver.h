// Drives a modal GTK dialog from outside, as a user would: a helper thread waits
// for the window with the given title to be shown, focuses it and sends keys with
// xdotool, while the test's own thread sits in the dialog's loop. A watchdog on
// GTK's loop answers every open dialog with "cancel" after a while, so a broken
// run fails instead of hanging.
#pragma once

#include <gtk/gtk.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "platform/dialogs/gtk_init.h"

// A path or name as one shell word.
inline std::string ShellQuote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

class ChooserDriver {
public:
    // steps: shell commands run once the window has focus, e.g. Key("Escape").
    ChooserDriver(const std::string& title, const std::string& steps) {
        std::string command =
            "{ xdotool search --sync --onlyvisible --name " + ShellQuote("^" + title + "$") +
            " windowfocus --sync && sleep 0.5 && " + steps + "; } >/dev/null 2>&1";
        thread_ = std::thread([command, this] { Status = std::system(command.c_str()); });
        watchdog_ = g_timeout_add_seconds(30, &ChooserDriver::CancelEveryDialog, this);
    }
    ~ChooserDriver() {
        if (thread_.joinable()) thread_.join();
        g_source_remove(watchdog_);
    }
    // Waits for xdotool to finish; true when it did all it was asked.
    bool Finished() {
        if (thread_.joinable()) thread_.join();
        return Status == 0;
    }

    int Status = -1;
    bool TimedOut = false;

    static std::string Key(const std::string& key) { return "xdotool key " + key; }
    static std::string Pause(const std::string& seconds) { return "sleep " + seconds; }
    static std::string Then(const std::string& first, const std::string& second) {
        return first + " && " + second;
    }
    // Types a path into the chooser's location box and presses Return.
    static std::string TypePath(const std::string& path) {
        return Then(Key("ctrl+l"),
                    Then(Pause("0.3"), Then("xdotool type --delay 10 " + ShellQuote(path),
                                            Then(Pause("0.5"), Key("Return")))));
    }

private:
    static gboolean CancelEveryDialog(gpointer self) {
        auto* driver = static_cast<ChooserDriver*>(self);
        GList* windows = gtk_window_list_toplevels();
        for (GList* item = windows; item; item = item->next) {
            if (GTK_IS_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data))) {
                driver->TimedOut = true;
                gtk_dialog_response(GTK_DIALOG(item->data), GTK_RESPONSE_CANCEL);
            }
        }
        g_list_free(windows);
        return G_SOURCE_CONTINUE;
    }

    std::thread thread_;
    guint watchdog_ = 0;
};
