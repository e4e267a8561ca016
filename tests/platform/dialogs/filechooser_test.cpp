// The GTK open-file chooser on a virtual display, driven with xdotool.
#include "platform/dialogs/filechooser.h"

#include <gtest/gtest.h>
#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gsettingsbackend.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dialogs/gtk_init.h"
#include "tests/platform/dialogs/chooser_driver.h"
#include "tests/support/tempdir.h"

namespace {

// The user's folders of this whole run point into one empty folder, set before
// GTK starts, so a test can see whether the chooser left anything behind.
struct PrivateHome {
    // Runs as a static initializer, before main and so before a test can call EnsureGtk. GLib
    // looks these folders up once and keeps the answer, so variables set after GTK had started
    // would be ignored. Home is a member and is therefore already built when this body reads its
    // Path.
    PrivateHome() {
        for (const char* name :
             {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
            // The last argument, 1, replaces a value that the environment already has; with 0 the
            // real home of whoever runs the tests would stay in use.
            setenv(name, Home.Path.c_str(), 1);
        }
    }
    TempDir Home;
};
PrivateHome privateHome;

// Lists everything below the folder that is not a directory, in no particular order. The caller
// compares with an empty list, so the order does not matter, and a failure prints the paths that
// were left behind.
std::vector<std::string> FilesUnder(const std::string& folder) {
    std::vector<std::string> files;
    // Empty folders do not count: GTK makes ~/.config/gtk-3.0 to watch its bookmarks.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_directory()) files.push_back(entry.path().string());
    }
    return files;
}

// The title must be the same text the test gives its ChooserDriver, which finds the dialog by it.
// FileName keeps its default here; a test that wants a preselected file sets it afterwards.
dialogs::OpenFileRequest Request(const std::string& title, const std::string& folder) {
    dialogs::OpenFileRequest request;
    request.Title = title;
    request.Folder = folder;
    request.Filters = {{"Playable files", {"*.mp3", "*.xm"}}, {"All files", {"*.*"}}};
    return request;
}

}  // namespace

TEST(FileChooser, CaseInsensitivePatternSpellsOutBothCases) {
    struct Case {
        const char* pattern;
        const char* expected;
    };
    // Each letter outside brackets becomes a set of its lower and upper case, in that order
    // whichever case was given: "*.MO3" turns into "*.[mM][oO]3". Digits, dots and wildcards pass
    // through unchanged.
    const Case cases[] = {
        {"*.mp3", "*.[mM][pP]3"},
        {"*.MO3", "*.[mM][oO]3"},
        {"*.*", "*.*"},
        {"*", "*"},
        {"a?.x", "[aA]?.[xX]"},
        {"*.[ab]c", "*.[ab][cC]"},  // a bracket set is left as it is
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dialogs::CaseInsensitivePattern(c.pattern), c.expected) << c.pattern;
    }
}

// Goes through ChooserPattern, not CaseInsensitivePattern as above: that one leaves "*.*" as it
// is, and as a glob it would demand a dot, so "README" would be hidden.
TEST(FileChooser, PatternsMatchFileNamesWhateverTheirCase) {
    ASSERT_TRUE(dialogs::EnsureGtk());
    struct Case {
        const char* pattern;
        const char* name;
        bool shown;
    };
    const Case cases[] = {
        {"*.mp3", "song.mp3", true},
        {"*.mp3", "SONG.MP3", true},
        {"*.mp3", "Song.Mp3", true},
        {"*.mp3", "song.mp2", false},
        {"*.mp3", "mp3", false},
        {"*.xm", "tune.XM", true},
        {"*.*", "a.b", true},
        {"*.aif", "x.AIFF", false},
        // "All files" shows every file, as on Windows: names without a dot as well.
        {"*.*", "README", true},
        {"*.*", "Makefile", true},
        {"*.*", ".hidden", true},
        {"*", "README", true},
        {"*", "a.b", true},
    };
    for (const Case& c : cases) {
        GtkFileFilter* filter = gtk_file_filter_new();
        // A new filter has only a floating reference. Sinking it makes the reference this loop's
        // own, which the unref at the end of the round releases.
        g_object_ref_sink(filter);
        gtk_file_filter_add_pattern(filter, dialogs::ChooserPattern(c.pattern).c_str());
        GtkFileFilterInfo info{};
        // GTK skips a pattern rule unless this flag says the display name is filled in; without it
        // no name would match.
        info.contains = GTK_FILE_FILTER_DISPLAY_NAME;
        info.display_name = c.name;
        EXPECT_EQ(gtk_file_filter_filter(filter, &info) != FALSE, c.shown)
            << c.pattern << " against " << c.name;
        g_object_unref(filter);
    }
}

TEST(FileChooser, ListsTheFiltersInOrderWithTheFirstSelected) {
    TempDir dir;
    std::vector<std::string> names;
    std::string selected;
    struct Seen {
        std::vector<std::string>* names;
        std::string* selected;
    } seen{&names, &selected};
    // Looks at the open chooser from inside its own loop, then closes it.
    auto inspect = [](gpointer data) -> gboolean {
        auto* seen = static_cast<Seen*>(data);
        GList* windows = gtk_window_list_toplevels();
        for (GList* item = windows; item; item = item->next) {
            if (!GTK_IS_FILE_CHOOSER(item->data)) continue;
            GtkFileChooser* chooser = GTK_FILE_CHOOSER(item->data);
            GSList* filters = gtk_file_chooser_list_filters(chooser);
            for (GSList* f = filters; f; f = f->next) {
                seen->names->push_back(gtk_file_filter_get_name(GTK_FILE_FILTER(f->data)));
            }
            // Frees only the list cells; the filters still belong to the chooser.
            g_slist_free(filters);
            GtkFileFilter* current = gtk_file_chooser_get_filter(chooser);
            if (current) *seen->selected = gtk_file_filter_get_name(current);
            // Ends the chooser's modal loop, so ChooseFileToOpen below returns false and has to
            // leave its result alone.
            gtk_dialog_response(GTK_DIALOG(item->data), GTK_RESPONSE_CANCEL);
        }
        g_list_free(windows);
        return G_SOURCE_REMOVE;
    };
    ASSERT_TRUE(dialogs::EnsureGtk());
    // The timer has to be set before the chooser opens, because the next call does not return
    // until the dialog is answered. It fires inside that dialog's loop.
    g_timeout_add(500, inspect, &seen);
    std::string chosen = "untouched";
    EXPECT_FALSE(dialogs::ChooseFileToOpen(Request("Filters", dir.Path), chosen));
    EXPECT_EQ(chosen, "untouched");
    EXPECT_EQ(names, (std::vector<std::string>{"Playable files", "All files"}));
    EXPECT_EQ(selected, "Playable files");
}

TEST(FileChooser, TypedPathOfAnExistingFileIsChosen) {
    TempDir dir;
    std::string song = dir.Write("Song.MP3", "not really music");
    // Built before the chooser is opened, since ChooseFileToOpen then holds this thread. The
    // driver's timers get their turns from the dialog's loop.
    ChooserDriver driver("Typed path", ChooserDriver::TypePath(song));
    std::string chosen;
    EXPECT_TRUE(dialogs::ChooseFileToOpen(Request("Typed path", dir.Path), chosen));
    // Asked only after the dialog has returned: Finished marks the dialog closed, which would make
    // a step that is still waiting give up.
    EXPECT_TRUE(driver.Finished());
    EXPECT_FALSE(driver.TimedOut);
    EXPECT_EQ(chosen, song);
}

TEST(FileChooser, TypedNameIsChosenAsAnAbsolutePathInTheStartingFolder) {
    TempDir dir;
    std::string song = dir.Write("tune.xm", "not really a module");
    // Only the bare name is typed, so the folder in the result must come from the request.
    ChooserDriver driver("Typed name", ChooserDriver::TypePath("tune.xm"));
    std::string chosen;
    EXPECT_TRUE(dialogs::ChooseFileToOpen(Request("Typed name", dir.Path), chosen));
    EXPECT_TRUE(driver.Finished());
    EXPECT_EQ(chosen, song);
}

TEST(FileChooser, PreselectedFileIsChosenAsItWasGiven) {
    TempDir dir;
    dir.Write("other.mp3", "x");
    std::string song = dir.Write("song.mp3", "x");
    // The request starts in "/", so the song can be chosen only if FileName takes precedence over
    // Folder. The second file, other.mp3, makes sure that picking just any file of the folder
    // would not pass.
    dialogs::OpenFileRequest request = Request("Preselected", "/");
    request.FileName = song;
    ChooserDriver driver("Preselected", ChooserDriver::Key("Return"));
    std::string chosen;
    EXPECT_TRUE(dialogs::ChooseFileToOpen(request, chosen));
    EXPECT_TRUE(driver.Finished());
    EXPECT_EQ(chosen, song);
}

TEST(FileChooser, EscapeCancelsAndLeavesTheResultAlone) {
    TempDir dir;
    dir.Write("song.mp3", "x");
    ChooserDriver driver("Escape", ChooserDriver::Key("Escape"));
    std::string chosen = "/previous/choice.mp3";
    EXPECT_FALSE(dialogs::ChooseFileToOpen(Request("Escape", dir.Path), chosen));
    EXPECT_TRUE(driver.Finished());
    // The watchdog also answers with cancel, which gives the same false and the same untouched
    // result. This check tells a real Escape from a dialog that had to be timed out.
    EXPECT_FALSE(driver.TimedOut);
    EXPECT_EQ(chosen, "/previous/choice.mp3");
}

TEST(FileChooser, MissingFileOrFolderCannotBeChosen) {
    TempDir dir;
    // A folder exists but is not a file, so it must be refused just like the missing name.
    std::filesystem::create_directory(dir.File("sub"));
    for (const std::string& typed : {dir.File("missing.mp3"), dir.File("sub")}) {
        // The first Escape closes the location box's completion, if any, the second the dialog.
        ChooserDriver driver("Must exist", ChooserDriver::Then(ChooserDriver::TypePath(typed),
                                                               ChooserDriver::EscapeUntilClosed()));
        std::string chosen = "before";
        EXPECT_FALSE(dialogs::ChooseFileToOpen(Request("Must exist", dir.Path), chosen)) << typed;
        // Holds even when one Escape was enough. If the first closes the dialog, the wait for the
        // second is answered with no dialog and fails; that step is optional, so the driver skips
        // the rest and still reports success.
        EXPECT_TRUE(driver.Finished());
        EXPECT_FALSE(driver.TimedOut);
        EXPECT_EQ(chosen, "before");
    }
}

TEST(FileChooser, ChooserSettingsAreKeptInMemoryOnly) {
    ASSERT_TRUE(dialogs::EnsureGtk());
    // Asked after EnsureGtk, so this is the default backend as GTK's setup leaves it. The call
    // returns a reference of our own, released below.
    GSettingsBackend* backend = g_settings_backend_get_default();
    EXPECT_STREQ(G_OBJECT_TYPE_NAME(backend), "GMemorySettingsBackend");
    g_object_unref(backend);
}

TEST(FileChooser, ChoosingAFileLeavesNothingInTheUserFolders) {
    TempDir dir;
    std::string song = dir.Write("song.mp3", "x");
    ChooserDriver driver("No trace", ChooserDriver::TypePath(song));
    std::string chosen;
    EXPECT_TRUE(dialogs::ChooseFileToOpen(Request("No trace", dir.Path), chosen));
    EXPECT_TRUE(driver.Finished());
    // Let GTK run its loop a while: it writes the recently-used list from a timer.
    gint64 end = g_get_monotonic_time() + 1500000;
    while (g_get_monotonic_time() < end) g_main_context_iteration(nullptr, FALSE);
    // The home folder is shared by all tests of the process, so a file left by an earlier one
    // would show up here too. The song itself lies in this test's own folder and is not counted.
    EXPECT_EQ(FilesUnder(privateHome.Home.Path), std::vector<std::string>{});
}
