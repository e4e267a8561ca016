// Veltra: a music player with an animated OpenGL figure.
#include <string_view>

#include "audio/listening.h"
#include "platform/dialogs/gtk_init.h"
#include "platform/window/window.h"
#include "settings/commons.h"
#include "settings/settingsfile.h"
#include "shell/program.h"
#include "utils/filename.h"

namespace {
// The display went away: nothing can be drawn or freed any more, but the speakers,
// the volume and the settings are still put right.
void EndAfterDisplayLoss() {
    ShutdownWithoutDisplay();
    WriteSettings();
}
}  // namespace

int main(int argc, char** argv) {
    IniFileName = IniPathFor(ModuleFileName());
    window::InstallSignalHandlers();
    dialogs::CancelDialogsOnReadable(window::CloseSignalFd());
    window::SetDisplayLostHandler(EndAfterDisplayLoss);
    dialogs::SetModalHandlers(window::KeepLastFrame, window::ShowKeptFrameOnExpose);
    ReadSettings();
    // TEMPORARY, until the command line is parsed: --listen starts in the listening mode.
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]) == "--listen") SetListening(true);
    // The settings are written on every exit; a failed start-up shows in the status.
    const bool ran = RunProgram();
    WriteSettings();
    return ran ? 0 : 1;
}
