#include "platform/dialogs/filechooser.h"

#include <gtk/gtk.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

#include "platform/dialogs/gtk_init.h"
#include "platform/dialogs/parent.h"
#include "utils/text.h"

namespace dialogs {

namespace {

// GTK's file chooser saves its window size, sort order and last mode through
// GSettings when it closes, which on a desktop ends up in the user's dconf
// database. The player never wants that, so its GSettings live in memory. This
// runs before main, while the process has no other threads to race setenv.
struct InMemoryGSettings {
    InMemoryGSettings() { setenv("GSETTINGS_BACKEND", "memory", 1); }
};
const InMemoryGSettings inMemoryGSettings;

struct WidgetDestroyer {
    void operator()(GtkWidget* widget) const { gtk_widget_destroy(widget); }
};
using DialogPtr = std::unique_ptr<GtkWidget, WidgetDestroyer>;

struct GFree {
    void operator()(char* text) const { g_free(text); }
};
using GText = std::unique_ptr<char, GFree>;

// The Open button answers with a response of our own, not GTK_RESPONSE_ACCEPT:
// GTK's chooser dialog takes an accepting response as its cue to add the file
// to the user's recently-used list, which we must not do. (Turning recent files
// off instead makes GTK write that list back empty, wiping the user's history.)
constexpr int ResponseOpen = 1;

// An empty path is the current folder; "" comes back when there is none.
std::string AbsolutePath(const std::string& path) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path.empty() ? "." : path, error);
    if (error) return {};
    return absolute.lexically_normal().string();
}

// True when an entry of that name exists and is not a folder.
bool FileExists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(path, error) && !std::filesystem::is_directory(path, error);
}

void AddFilters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
    bool first = true;
    for (const FileFilter& entry : filters) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, entry.Name.c_str());
        for (const std::string& pattern : entry.Patterns) {
            gtk_file_filter_add_pattern(filter, ChooserPattern(pattern).c_str());
        }
        gtk_file_chooser_add_filter(chooser, filter);  // the chooser takes the reference
        if (first) gtk_file_chooser_set_filter(chooser, filter);
        first = false;
    }
}

// An existing file is shown selected in its own folder, as the user left it;
// otherwise the chooser opens the requested folder.
void PlaceChooser(GtkFileChooser* chooser, const OpenFileRequest& request) {
    if (!request.FileName.empty() && FileExists(request.FileName)) {
        std::string path = AbsolutePath(request.FileName);
        if (!path.empty() && gtk_file_chooser_set_filename(chooser, path.c_str())) return;
    }
    std::string folder = AbsolutePath(request.Folder);
    if (folder.empty() || !gtk_file_chooser_set_current_folder(chooser, folder.c_str())) {
        gtk_file_chooser_set_current_folder(chooser, AbsolutePath(".").c_str());
    }
}

DialogPtr CreateChooser(const OpenFileRequest& request) {
    GtkWidget* dialog =
        gtk_file_chooser_dialog_new(request.Title.c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_OPEN,
                                    "_Cancel", GTK_RESPONSE_CANCEL, "_Open", ResponseOpen, nullptr);
    // Return in the location box or on a file presses Open.
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), ResponseOpen);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    StandOverPlayersWindow(GTK_WINDOW(dialog));

    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_select_multiple(chooser, FALSE);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    AddFilters(chooser, request.Filters);
    PlaceChooser(chooser, request);
    return DialogPtr(dialog);
}

bool IsFolder(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

// Runs the dialog until the user cancels or opens an existing file. Opening a
// folder goes into it; a name typed for a file that is not there keeps the
// dialog as it is.
bool RunUntilExistingFile(GtkWidget* dialog, std::string& chosen) {
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    ModalScope modal;
    for (;;) {
        if (gtk_dialog_run(GTK_DIALOG(dialog)) != ResponseOpen) return false;
        GText name(gtk_file_chooser_get_filename(chooser));
        if (!name) continue;
        if (FileExists(name.get())) {
            chosen = name.get();
            return true;
        }
        if (IsFolder(name.get())) gtk_file_chooser_set_current_folder(chooser, name.get());
    }
}

}  // namespace

std::string CaseInsensitivePattern(const std::string& pattern) {
    std::string result;
    bool inBrackets = false;
    for (char c : pattern) {
        if (c == '[') inBrackets = true;
        if (c == ']') inBrackets = false;
        // ASCII letters only: a byte of a UTF-8 name has no case of its own.
        const char lower = AsciiLower(c), upper = AsciiUpper(c);
        if (!inBrackets && lower != upper) {
            result += '[';
            result += lower;
            result += upper;
            result += ']';
        } else {
            result += c;
        }
    }
    return result;
}

std::string ChooserPattern(const std::string& pattern) {
    if (pattern == "*.*") return "*";
    return CaseInsensitivePattern(pattern);
}

bool ChooseFileToOpen(const OpenFileRequest& request, std::string& chosen) {
    if (!EnsureGtk()) return false;
    bool accepted = false;
    {
        DialogPtr dialog = CreateChooser(request);
        accepted = RunUntilExistingFile(dialog.get(), chosen);
    }
    FlushGtkEvents();
    return accepted;
}

}  // namespace dialogs
