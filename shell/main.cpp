// Veltra: a music player with an animated OpenGL figure.
#include "platform/window/window.h"
#include "settings/commons.h"
#include "settings/settingsfile.h"
#include "shell/program.h"
#include "utils/filename.h"

int main() {
    IniFileName = IniPathFor(ModuleFileName());
    window::InstallSignalHandlers();
    ReadSettings();
    RunProgram();
    WriteSettings();
    window::ShutdownVideo();
    return 0;
}
