// OpenDialog.Execute on a virtual display, driven with xdotool as a user would.
#include "audio/opendialog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/platform/dialogs/chooser_driver.h"
#include "tests/support/tempdir.h"

namespace {

// The dialog as the player sets it up at start.
TOpenDialog PlayerDialog(const std::string& title) {
    // Each test gets its own dialog, so the global OpenDialog keeps its start-up state for the
    // test that checks it. The title differs from test to test, and the driver is given the same
    // one.
    TOpenDialog dialog;
    dialog.Title = title;
    dialog.Filter =
        "Playable files|*.mo3;*.xm;*.mod;*.s3m;*.it;*.mtm;*.umx;*.mp3;*.mp2;*.mp1;*.ogg;*.wav;"
        "*.aif|AIFF - aif|*.aif|Modules - mo3/xm/mod/s3m/it/mtm/umx|*.mo3;*.xm;*.mod;*.s3m;*.it;"
        "*.mtm;*.umx|Ogg Vorbis - ogg|*.ogg|MPEG - mp3/mp2/mp1|*.mp3;*.mp2;*.mp1|WAVE - wav|"
        "*.wav|All files|*.*";
    return dialog;
}

// Runs the test from inside another folder, and goes back afterwards.
class InFolder {
public:
    // The old folder is read in the initializer, which runs before the body changes it.
    explicit InFolder(const std::string& folder) : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~InFolder() { std::filesystem::current_path(previous_); }

private:
    std::filesystem::path previous_;
};

}  // namespace

// This looks at the program's global dialog, not at one made by PlayerDialog.
TEST(OpenDialog, StartsEmptyUntilTheProgramFillsIt) {
    EXPECT_EQ(OpenDialog.Owner, 0u);
    EXPECT_TRUE(OpenDialog.FileName.empty());
    EXPECT_TRUE(OpenDialog.Title.empty());
}

TEST(OpenDialog, ChosenNameInTheInitialFolderComesBackAsAnAbsolutePath) {
    TempDir dir;
    // Write returns the full path, which is what the dialog must give back although only the bare
    // name is typed.
    std::string song = dir.Write("song.ogg", "x");
    TOpenDialog dialog = PlayerDialog("Initial folder");
    dialog.InitialDir = dir.Path;
    // The driver has to exist before Execute, which does not return until the dialog is closed.
    ChooserDriver driver(dialog.Title, ChooserDriver::TypePath("song.ogg"));
    EXPECT_TRUE(dialog.Execute());
    EXPECT_TRUE(driver.Finished());
    EXPECT_EQ(dialog.FileName, song);
}

TEST(OpenDialog, EmptyInitialFolderMeansTheCurrentFolder) {
    TempDir dir;
    std::string song = dir.Write("TUNE.XM", "x");
    // Declared after dir, so it is destroyed first and the process has left the folder before dir
    // goes.
    InFolder here(dir.Path);
    TOpenDialog dialog = PlayerDialog("Current folder");
    ChooserDriver driver(dialog.Title, ChooserDriver::TypePath("TUNE.XM"));
    EXPECT_TRUE(dialog.Execute());
    EXPECT_TRUE(driver.Finished());
    EXPECT_EQ(dialog.FileName, song);
}

TEST(OpenDialog, ChoosingTheLoadedFileAgainGivesTheSameName) {
    TempDir dir;
    dir.Write("a.mp3", "x");
    std::string loaded = dir.Write("b.mp3", "x");
    TOpenDialog dialog = PlayerDialog("Same file");
    dialog.FileName = loaded;
    // Return alone accepts what the dialog proposes. With a.mp3 also in the folder, getting b.mp3
    // back shows that the loaded file was proposed. InitialDir stays empty, so the folder can only
    // come from FileName.
    ChooserDriver driver(dialog.Title, ChooserDriver::Key("Return"));
    EXPECT_TRUE(dialog.Execute());
    EXPECT_TRUE(driver.Finished());
    EXPECT_EQ(dialog.FileName, loaded);
}

TEST(OpenDialog, CancellingLeavesFileNameUnchanged) {
    TempDir dir;
    std::string loaded = dir.Write("b.mp3", "x");
    TOpenDialog dialog = PlayerDialog("Cancel");
    dialog.FileName = loaded;
    ChooserDriver driver(dialog.Title, ChooserDriver::Key("Escape"));
    EXPECT_FALSE(dialog.Execute());
    EXPECT_TRUE(driver.Finished());
    // Execute returning false is not enough: this makes sure the driver did its work in time, so
    // that Escape is what closed the dialog.
    EXPECT_FALSE(driver.TimedOut);
    EXPECT_EQ(dialog.FileName, loaded);
}
