// Drives a modal GTK dialog from outside, as a user would: a helper thread waits
// for the window with the given title to be shown, focuses it and sends keys with
// xdotool, while the test's own thread sits in the dialog's loop. Before each step
// the helper waits for the state that step needs (the dialog active, the location
// box focused, the typed text in it), read on GTK's own thread. A watchdog on GTK's
// loop answers every open dialog with "cancel" after a while, so a broken run fails
// instead of hanging.
#pragma once

#include <gtk/gtk.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/dialogs/gtk_init.h"

// A path or name as one shell word.
inline std::string ShellQuote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

class ChooserDriver {
public:
    // What a step waits for, asked on GTK's thread with the dialog's window, or
    // nullptr once the dialog is gone.
    using State = std::function<bool(GtkWindow* dialog)>;
    struct Step {
        State Ready;
        std::string Command;  // a shell command, run once Ready holds
        // Instead of failing when Ready never holds, the remaining steps are skipped.
        bool Optional = false;
    };
    using Steps = std::vector<Step>;

    ChooserDriver(const std::string& title, Steps steps) : Title(title) {
        std::string focus = "timeout 20 xdotool search --sync --onlyvisible --name " +
                            ShellQuote("^" + title + "$") + " windowfocus --sync >/dev/null 2>&1";
        poll_ = g_timeout_add(20, &ChooserDriver::Poll, this);
        watchdog_ = g_timeout_add_seconds(30, &ChooserDriver::CancelEveryDialog, this);
        thread_ = std::thread([this, focus, steps] {
            if (std::system(focus.c_str()) != 0) return;
            for (const Step& step : steps) {
                if (!WaitFor(step.Ready)) {
                    if (!step.Optional) return;
                    break;
                }
                if (std::system((step.Command + " >/dev/null 2>&1").c_str()) != 0) return;
            }
            Status = 0;
        });
    }
    ~ChooserDriver() {
        Finished();
        g_source_remove(watchdog_);
        g_source_remove(poll_);
    }
    // Call once the dialog has returned. Waits for the helper to finish; true when it
    // did all it was asked.
    bool Finished() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            closed_ = true;  // nothing the helper still waits for can come
            changed_.notify_all();
        }
        if (thread_.joinable()) thread_.join();
        return Status == 0;
    }

    int Status = -1;
    bool TimedOut = false;

    // ---- States ----------------------------------------------------------------------

    // The dialog has the keyboard: GTK has taken the focus the window manager gave it.
    static bool Active(GtkWindow* dialog) { return dialog && gtk_window_is_active(dialog); }
    // The focus is in a text entry of the dialog (the chooser's location box).
    static bool TypingInEntry(GtkWindow* dialog) {
        return Active(dialog) && GTK_IS_ENTRY(gtk_window_get_focus(dialog));
    }
    // The focused entry starts with the text (the chooser may complete it further).
    static State EntryStartsWith(const std::string& text) {
        return [text](GtkWindow* dialog) {
            if (!TypingInEntry(dialog)) return false;
            const std::string shown = gtk_entry_get_text(GTK_ENTRY(gtk_window_get_focus(dialog)));
            return shown.compare(0, text.size(), text) == 0;
        };
    }

    // The file chooser shows that file selected (its folder has been read).
    static State Selected(const std::string& path) {
        return [path](GtkWindow* dialog) {
            if (!Active(dialog) || !GTK_IS_FILE_CHOOSER(dialog)) return false;
            gchar* selected = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
            const bool same = selected && path == selected;
            g_free(selected);
            return same;
        };
    }
    // The visible top-level window with that title, if any; asked on GTK's thread.
    static GtkWindow* Shown(const std::string& title) {
        GtkWindow* found = nullptr;
        GList* windows = gtk_window_list_toplevels();
        for (GList* item = windows; item && !found; item = item->next) {
            GtkWindow* window = GTK_WINDOW(item->data);
            const char* shown = gtk_window_get_title(window);
            if (shown && title == shown && gtk_widget_get_visible(GTK_WIDGET(window)))
                found = window;
        }
        g_list_free(windows);
        return found;
    }

    // ---- Steps -----------------------------------------------------------------------

    static Steps Key(const std::string& key) { return {{Active, "xdotool key " + key}}; }
    static Steps Then(Steps first, const Steps& second) {
        first.insert(first.end(), second.begin(), second.end());
        return first;
    }
    // Types a path into the chooser's location box and presses Return.
    static Steps TypePath(const std::string& path) {
        return {{Active, "xdotool key ctrl+l"},
                {TypingInEntry, "xdotool type --delay 10 " + ShellQuote(path)},
                {EntryStartsWith(path), "xdotool key Return"}};
    }
    // Escape until the dialog is gone (the first may only close a completion list).
    static Steps EscapeUntilClosed() {
        Step escape{Active, "xdotool key Escape", true};
        return {escape, escape, escape};
    }

private:
    // Asks Ready on GTK's thread until it holds, for at most 20 seconds. A step that
    // waits after the dialog closed fails at once.
    bool WaitFor(const State& ready) {
        std::unique_lock<std::mutex> lock(mutex_);
        pending_ = &ready;
        answer_ = false;
        bool held = changed_.wait_for(lock, std::chrono::seconds(20),
                                      [this] { return answer_ || closed_; });
        pending_ = nullptr;
        return held && answer_ && ready_;
    }

    static gboolean Poll(gpointer self) {
        auto* driver = static_cast<ChooserDriver*>(self);
        std::lock_guard<std::mutex> lock(driver->mutex_);
        if (!driver->pending_) return G_SOURCE_CONTINUE;
        GtkWindow* dialog = driver->Dialog();
        const bool ready = (*driver->pending_)(dialog);
        if (ready || !dialog) {
            driver->ready_ = ready;
            driver->answer_ = true;
            driver->changed_.notify_all();
        }
        return G_SOURCE_CONTINUE;
    }

    GtkWindow* Dialog() const { return Shown(Title); }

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

    std::string Title;
    std::mutex mutex_;
    std::condition_variable changed_;
    const State* pending_ = nullptr;
    bool answer_ = false;
    bool ready_ = false;
    bool closed_ = false;
    std::thread thread_;
    guint poll_ = 0;
    guint watchdog_ = 0;
};
