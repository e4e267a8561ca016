// OpenDialog.Execute where no display can be opened: nothing is chosen.
#include <gtest/gtest.h>

#include <cstdlib>

#include "audio/opendialog.h"

TEST(OpenDialogHeadless, WithoutADisplayNothingIsChosenAndFileNameStays) {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    TOpenDialog dialog;
    dialog.Title = "No display";
    dialog.Filter = "All files|*.*";
    dialog.FileName = "/music/loaded.mp3";
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(dialog.FileName, "/music/loaded.mp3");
}
