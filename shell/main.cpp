// Veltra: a music player with an animated OpenGL figure.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/dialogs/gtk_init.h"
#include "platform/profile/profile.h"
#include "platform/window/window.h"
#include "settings/commons.h"
#include "settings/settingsfile.h"
#include "shell/commandline.h"
#include "shell/instance.h"
#include "shell/mainwindow.h"
#include "shell/mediacommands.h"
#include "shell/program.h"
#include "shell/render.h"
#include "shell/tracks.h"
#include "utils/filename.h"
#include "utils/iniplace.h"

namespace {

TIniPlace IniPlace;

// An installed copy writes into the user's config folder, made when missing. Listening
// turned on by --listen alone is not saved; the queue is.
void SaveSettings() {
    if (!IniPlace.MakeFolder.empty()) MakePrivateFolder(IniPlace.MakeFolder);
    const bool listening = Settings.Listen;
    Settings.Listen = ListenToSave();
    WriteSettings();
    Settings.Listen = listening;
    SaveQueue(IniPlace.QueueFile, IniPlace.QueueFolder);
}

// The display went away: nothing can be drawn or freed any more, but the speakers,
// the volume and the settings are still put right.
void EndAfterDisplayLoss() {
    StopAudio();
    SaveSettings();
}

// --help, --version and a wrong option are answered at once: the exit status, or
// -1 when the player is to start.
int AnswerOptions(const CommandLine& commandLine) {
    if (!commandLine.Error.empty()) {
        std::fprintf(stderr, "veltra: %s\n%s", commandLine.Error.c_str(), UsageHint().c_str());
        return 2;
    }
    if (commandLine.Help) {
        std::fputs(UsageText().c_str(), stdout);
        return 0;
    }
    if (commandLine.Version) {
        std::fputs(VersionText().c_str(), stdout);
        return 0;
    }
    return -1;
}
// A film instead of the player: the settings are read as the window would read them,
// and never written.
int MakeFilm(const CommandLine& commandLine) {
    TRenderRequest request;
    std::string fault;
    if (!ReadRenderRequest(commandLine, request, fault)) {
        std::fprintf(stderr, "veltra: %s\n", fault.c_str());
        return RenderBadRequest;
    }
    IniFileName = FindIniPlace(ModuleFileName()).ReadFrom;
    ReadSettings();
    return RenderFilm(request);
}
}  // namespace

int main(int argc, char** argv) {
    const CommandLine commandLine =
        ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    const int answered = AnswerOptions(commandLine);
    if (answered >= 0) return answered;
    if (AsksForFilm(commandLine)) return MakeFilm(commandLine);
    StartupNames = AbsoluteNames(commandLine.Names);
    switch (HandOverToRunningPlayer(StartupNames)) {
        case Handover::HandedOver:
            return 0;
        case Handover::Failed:
            return 1;
        case Handover::Alone:
            break;
    }
    IniPlace = FindIniPlace(ModuleFileName());
    IniFileName = IniPlace.ReadFrom;
    window::InstallSignalHandlers();
    dialogs::CancelDialogsOnReadable(window::CloseSignalFd());
    window::SetDisplayLostHandler(EndAfterDisplayLoss);
    dialogs::SetModalHandlers(window::KeepLastFrame, window::ShowKeptFrameOnExpose);
    ReadSettings();
    // An installed copy's first run, with no settings anywhere, plays the demo tune.
    if (!IniPlace.FirstRunMusic.empty()) Settings.FileName = IniPlace.FirstRunMusic;
    if (commandLine.Listen) ListenForThisRun();
    // Where the driver's swaps do not wait for the display, the frames come at its refresh.
    window::SetSwapPacing(!commandLine.FreeRun);
    // Read from an administrator's defaults, perhaps; written where this user keeps them.
    IniFileName = IniPlace.WriteTo;
    // What a write killed before its end left beside the file.
    profile::RemoveStaleTemporaries(IniFileName);
    // The settings are written on every exit; a failed start-up shows in the status.
    const bool ran = RunProgram(commandLine.Scale, IniPlace.QueueFile);
    SaveSettings();
    EndBusSession();
    return ran ? 0 : 1;
}
