/*
 * Shows a modal message box and turns the answer into a Windows-style button id. A set hook takes
 * over first, before the echo and before GTK is started. Otherwise the text goes to standard error
 * as one line, so it is there even when no display opens, and only then is the box built, run and
 * destroyed.
 */
#include "platform/dialogs/msgbox.h"

#include <gtk/gtk.h>

#include <cstdio>

#include "platform/dialogs/gtk_init.h"
#include "platform/dialogs/parent.h"

namespace dialogs {
namespace {

MessageBoxHook Hook;

// A lone carriage return starts a new line in a message box.
std::string ShownText(const std::string& text) {
    // "a\r\nb" gives "a\nb", as the pair counts once, while "a\r\rb" gives two line breaks.
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

GtkMessageType MessageTypeOf(unsigned type) {
    // The icon sits in bits 4 to 7 and the buttons in bits 0 to 3. 0x34 is thus a warning with Yes
    // and No, and shows as a question.
    switch (type & 0xF0) {
        case MB_ICONERROR:
            return GTK_MESSAGE_ERROR;
        case MB_ICONWARNING:
            return (type & 0xF) == MB_YESNO ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_WARNING;
        case MB_ICONINFORMATION:
            return GTK_MESSAGE_INFO;
        default:
            return GTK_MESSAGE_OTHER;
    }
}

void EchoToStandardError(const std::string& text, const std::string& caption,
                         const std::string& detail) {
    std::string shown = ShownText(text);
    if (!detail.empty()) shown += ": " + detail;
    for (char& c : shown)
        if (c == '\n') c = ' ';
    if (caption.empty())
        fprintf(stderr, "veltra: %s\n", shown.c_str());
    else
        fprintf(stderr, "veltra: %s: %s\n", caption.c_str(), shown.c_str());
    fflush(stderr);
}

}  // namespace

int MessageBox(const std::string& text, const std::string& caption, unsigned type,
               const std::string& detail) {
    if (Hook) return Hook(text, caption, type);
    const bool yesNo = (type & 0xF) == MB_YESNO;
    EchoToStandardError(text, caption, detail);
    // Without a display a question counts as declined.
    if (!EnsureGtk()) return yesNo ? IDNO : IDOK;

    // The "%s" keeps percent signs in the text from being read as a format.
    GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, MessageTypeOf(type),
                                            yesNo ? GTK_BUTTONS_YES_NO : GTK_BUTTONS_OK, "%s",
                                            ShownText(text).c_str());
    gtk_window_set_title(GTK_WINDOW(box), caption.c_str());
    StandOverPlayersWindow(GTK_WINDOW(box));
    gtk_dialog_set_default_response(GTK_DIALOG(box), yesNo ? GTK_RESPONSE_YES : GTK_RESPONSE_OK);
    gint response = GTK_RESPONSE_NONE;
    {
        ModalScope modal;
        response = gtk_dialog_run(GTK_DIALOG(box));
    }
    gtk_widget_destroy(box);
    FlushGtkEvents();
    // Closing a question without choosing a button gives another response, and so IDNO.
    if (yesNo) return response == GTK_RESPONSE_YES ? IDYES : IDNO;
    return IDOK;
}

void SetMessageBoxHook(MessageBoxHook hook) { Hook = std::move(hook); }

}  // namespace dialogs
