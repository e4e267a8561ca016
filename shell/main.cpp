// Veltra: a music player with an animated OpenGL figure.
#include "platform/dialogs/gtk_init.h"
#include "platform/window/window.h"
#include "settings/commons.h"
#include "settings/settingsfile.h"
#include "shell/program.h"
#include "utils/filename.h"
#include "utils/iniplace.h"

namespace {

TIniPlace IniPlace;

// An installed copy writes into the user's config folder, made when missing.
void SaveSettings() {
    if (!IniPlace.MakeFolder.empty()) MakePrivateFolder(IniPlace.MakeFolder);
    WriteSettings();
}

// The display went away: nothing can be drawn or freed any more, but the speakers,
// the volume and the settings are still put right.
void EndAfterDisplayLoss() {
    ShutdownWithoutDisplay();
    SaveSettings();
}
}  // namespace

int main() {
    IniPlace = FindIniPlace(ModuleFileName());
    IniFileName = IniPlace.ReadFrom;
    window::InstallSignalHandlers();
    dialogs::CancelDialogsOnReadable(window::CloseSignalFd());
    window::SetDisplayLostHandler(EndAfterDisplayLoss);
    ReadSettings();
    // Read from an administrator's defaults, perhaps; written where this user keeps them.
    IniFileName = IniPlace.WriteTo;
    RunProgram();
    SaveSettings();
    return 0;
}
