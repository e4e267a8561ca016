#include "shell/keyboard.h"

#include <array>

#include "audio/music.h"
#include "audio/opendialog.h"
#include "overlay/panelhelp.h"
#include "platform/window/vkeys.h"
#include "scene/figure.h"
#include "settings/commons.h"
#include "shell/apply.h"
#include "shell/frame.h"
#include "shell/mediacommands.h"
#include "shell/nowplaying.h"
#include "shell/objects.h"
#include "shell/program.h"
#include "shell/settingsdlg.h"
#include "shell/tracks.h"
#include "utils/playlist.h"

namespace {

// Left and Right move this many seconds.
constexpr double SeekStep = 5.0;
// The media keys' volume keys step as a desktop's do, not by the "-" and "+" keys' 1.
constexpr int32_t MediaVolumeStep = 5;

// Keys held together; 0 ends the chord.
using TChord = std::array<int, 2>;

struct TKeyCommand {
    std::array<TChord, 2> Chords;  // the command's keys: any chord whose keys are all set
    std::array<int, 2> Clears;     // the keys it lets go of when it runs
    // Without it the command does not run and its keys stay set; nullptr: none.
    bool (*Condition)();
    // False when the frame loop must end (the window could not be re-created).
    bool (*Action)();
    // The action reads the keys before they are let go of; every other command lets go
    // first and then acts.
    bool ActsBeforeClearing = false;
};

// An action that cannot end the frame loop.
template <void (*Function)()>
bool Always() {
    Function();
    return true;
}

void ToggleSetting(bool TSettings::*flag) {
    Settings.*flag = !(Settings.*flag);
    ApplyEffect(SettingRow(flag).Effect, Settings);
}

template <bool TSettings::*Flag>
void Toggle() {
    ToggleSetting(Flag);
}

// 2 chooses triangles, 1 alone points; with both held, triangles.
void ChooseMode() {
    Settings.Mode = Keys[VK_2];
    ApplyMode(Settings);
}

void ShowSettings() { ShowSettingsDialog(); }

// A playlist chosen becomes the queue; any other file is loaded on its own, as ever.
void OpenFile() {
    OpenDialog.Owner = WindowHandle;
    if (!OpenDialog.Execute()) return;
    if (PlaylistFormatOf(OpenDialog.FileName) != PlaylistFormat::None) {
        OpenPlaylist(OpenDialog.FileName, Settings.AutoPlay);
        return;
    }
    Settings.FileName = OpenDialog.FileName;
    LoadMusic(Settings.FileName, Settings.AutoPlay);
}

void NextShape() { Figure->NextShape(); }

template <int Step>
void StepVolume() {
    SetVolume(Settings.VolumeMusic + Step);
}

// The media keys' volume steps are let go of even while they do nothing.
template <int Step>
void StepVolumeByMediaKey() {
    if (VolumeKeysWork()) SetVolume(Settings.VolumeMusic + Step);
}

template <double Seconds>
void SeekWithinTrack() {
    SeekTrackBy(Seconds);
}

bool InFullscreen() { return Fullscreen; }

// One row per command, tried from the top: the first whose keys are set runs, and no
// other in the same frame.
const auto Commands = std::to_array<TKeyCommand>({
    {{{{VK_F4}}}, {VK_ESCAPE, VK_F4}, nullptr, ToggleFullscreen},
    {{{{VK_ESCAPE}}}, {VK_ESCAPE, VK_F4}, InFullscreen, ToggleFullscreen},
    {{{{VK_SPACE}}}, {VK_SPACE}, nullptr, Always<TogglePause>},
    {{{{VK_F9}}}, {VK_F9}, nullptr, Always<ShowSettings>},
    {{{{VK_1}, {VK_2}}}, {VK_1, VK_2}, nullptr, Always<ChooseMode>, true},
    {{{{VK_A}}}, {VK_A}, nullptr, Always<Toggle<&TSettings::AutoPlay>>},
    {{{{VK_B}}}, {VK_B}, nullptr, Always<Toggle<&TSettings::ShowStars>>},
    {{{{VK_F}}}, {VK_F}, nullptr, Always<Toggle<&TSettings::ShowFPS>>},
    {{{{VK_H}}}, {VK_H}, nullptr, Always<Toggle<&TSettings::AutoHide>>},
    {{{{VK_M}}}, {VK_M}, nullptr, Always<Toggle<&TSettings::EnableSound>>},
    {{{{VK_N}}}, {VK_N}, nullptr, Always<NextShape>},
    {{{{VK_O, VK_CONTROL}}}, {VK_O, VK_CONTROL}, nullptr, Always<OpenFile>},
    // Before R and S, which their chords hold too.
    {{{{VK_S, VK_CONTROL}}}, {VK_S, VK_CONTROL}, nullptr, Always<ToggleShuffleCommand>},
    {{{{VK_R, VK_CONTROL}}}, {VK_R, VK_CONTROL}, nullptr, Always<CycleRepeatCommand>},
    {{{{VK_I}}}, {VK_I}, nullptr, Always<ShowTrackTitle>},
    {{{{VK_P}}}, {VK_P}, nullptr, Always<PlayCommand>},
    {{{{VK_R}}}, {VK_R}, nullptr, Always<Toggle<&TSettings::RandomColor>>},
    {{{{VK_S}}}, {VK_S}, nullptr, Always<StopCommand>},
    {{{{VK_T}}}, {VK_T}, nullptr, Always<Toggle<&TSettings::ShowTime>>},
    {{{{VK_L}}}, {VK_L}, nullptr, Always<ToggleListening>},
    {{{{VK_NEXT}}}, {VK_NEXT}, nullptr, Always<NextTrackCommand>},
    {{{{VK_PRIOR}}}, {VK_PRIOR}, nullptr, Always<PreviousTrackCommand>},
    {{{{VK_LEFT}}}, {VK_LEFT}, nullptr, Always<SeekWithinTrack<-SeekStep>>},
    {{{{VK_RIGHT}}}, {VK_RIGHT}, nullptr, Always<SeekWithinTrack<+SeekStep>>},
    {{{{VK_SUBTRACT}, {VK_OEM_MINUS}}},
     {VK_SUBTRACT, VK_OEM_MINUS},
     VolumeKeysWork,
     Always<StepVolume<-1>>},
    {{{{VK_ADD}, {VK_OEM_PLUS, VK_SHIFT}}},
     {VK_ADD, VK_OEM_PLUS},
     VolumeKeysWork,
     Always<StepVolume<+1>>},
    {{{{VK_MEDIA_PLAY_PAUSE}}}, {VK_MEDIA_PLAY_PAUSE}, nullptr, Always<PlayPauseCommand>},
    {{{{VK_MEDIA_STOP}}}, {VK_MEDIA_STOP}, nullptr, Always<StopCommand>},
    {{{{VK_MEDIA_NEXT_TRACK}}}, {VK_MEDIA_NEXT_TRACK}, nullptr, Always<NextTrackCommand>},
    {{{{VK_MEDIA_PREV_TRACK}}}, {VK_MEDIA_PREV_TRACK}, nullptr, Always<PreviousTrackCommand>},
    {{{{VK_VOLUME_MUTE}}}, {VK_VOLUME_MUTE}, nullptr, Always<ToggleSpeakerCommand>},
    {{{{VK_VOLUME_DOWN}}},
     {VK_VOLUME_DOWN},
     nullptr,
     Always<StepVolumeByMediaKey<-MediaVolumeStep>>},
    {{{{VK_VOLUME_UP}}}, {VK_VOLUME_UP}, nullptr, Always<StepVolumeByMediaKey<+MediaVolumeStep>>},
});

bool ChordHeld(const TChord& chord) {
    if (chord[0] == 0) return false;
    for (int key : chord)
        if (key != 0 && !Keys[key]) return false;
    return true;
}

bool KeysHeld(const TKeyCommand& command) {
    for (const TChord& chord : command.Chords)
        if (ChordHeld(chord)) return true;
    return false;
}

void LetGo(const TKeyCommand& command) {
    for (int key : command.Clears)
        if (key != 0) Keys[key] = false;
}

bool Run(const TKeyCommand& command) {
    if (command.ActsBeforeClearing) {
        const bool result = command.Action();
        LetGo(command);
        return result;
    }
    LetGo(command);
    return command.Action();
}

void ToggleHelpPanel() {
    if (Keys[VK_F1] || (Keys[VK_ESCAPE] && PanelHelp->Visible)) {
        Keys[VK_ESCAPE] = false;
        Keys[VK_F1] = false;
        PanelHelp->Visible = !PanelHelp->Visible;
    }
}

// The first command whose keys are set, and no other; false when the window could
// not be re-created.
bool RunOneCommand() {
    for (const TKeyCommand& command : Commands) {
        if (!KeysHeld(command)) continue;
        if (command.Condition && !command.Condition()) continue;
        return Run(command);
    }
    return true;
}

}  // namespace

bool KeyboardCommands() {
    ToggleHelpPanel();
    return RunOneCommand();
}
