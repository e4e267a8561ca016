#include "shell/keyboard.h"

#include "audio/listening.h"
#include "audio/music.h"
#include "audio/opendialog.h"
#include "overlay/drawmsg.h"
#include "overlay/panelhelp.h"
#include "overlay/panelnavigate.h"
#include "platform/window/vkeys.h"
#include "scene/figure.h"
#include "scene/stars.h"
#include "settings/commons.h"
#include "shell/apply.h"
#include "shell/frame.h"
#include "shell/mediacommands.h"
#include "shell/objects.h"
#include "shell/program.h"
#include "shell/settingsdlg.h"
#include "shell/tracks.h"

namespace {

// Left and Right move this many seconds.
constexpr double SeekStep = 5.0;
// The media keys' volume keys step as a desktop's do, not by the "-" and "+" keys' 1.
constexpr int32_t MediaVolumeStep = 5;

// Takes a key's press: true when it was set, and it is cleared either way.
bool Take(int key) {
    const bool set = Keys[key];
    Keys[key] = false;
    return set;
}

void ToggleHelpPanel() {
    if (Keys[VK_F1] || (Keys[VK_ESCAPE] && PanelHelp->Visible)) {
        Keys[VK_ESCAPE] = false;
        Keys[VK_F1] = false;
        PanelHelp->Visible = !PanelHelp->Visible;
    }
}

void ChooseMode() {
    const bool triangles = Keys[VK_2];
    Keys[VK_1] = false;
    Keys[VK_2] = false;
    Settings.Mode = triangles;
    ApplyMode(Settings);
}

void ToggleAutoPlay() {
    Settings.AutoPlay = !Settings.AutoPlay;
    ApplyAutoPlay(Settings);
}

void ToggleAutoHide() {
    Settings.AutoHide = !Settings.AutoHide;
    ApplyAutoHide(Settings);
}

void ToggleSound() {
    Settings.EnableSound = !Settings.EnableSound;
    ApplySound(Settings);
}

void OpenFile() {
    OpenDialog.Owner = WindowHandle;
    if (!OpenDialog.Execute()) return;
    Settings.FileName = OpenDialog.FileName;
    LoadMusic(Settings.FileName, Settings.AutoPlay);
}

// The volume is set again even when it did not change.
void ChangeVolume(int32_t step) {
    Settings.VolumeMusic += step;
    if (Settings.VolumeMusic < 0) Settings.VolumeMusic = 0;
    if (Settings.VolumeMusic > 100) Settings.VolumeMusic = 100;
    ApplyVolume(Settings);
}

bool VolumeDownPressed() {
    return (Keys[VK_SUBTRACT] || Keys[VK_OEM_MINUS]) && Settings.EnableSound;
}

bool VolumeUpPressed() {
    return (Keys[VK_ADD] || (Keys[VK_OEM_PLUS] && Keys[VK_SHIFT])) && Settings.EnableSound;
}

// The first command whose keys are set, and no other; false when the window could
// not be re-created.
bool RunOneCommand() {
    if (Keys[VK_F4] || (Keys[VK_ESCAPE] && Fullscreen)) {
        Keys[VK_ESCAPE] = false;
        Keys[VK_F4] = false;
        return ToggleFullscreen();
    }
    if (Take(VK_SPACE)) {
        TogglePause();
    } else if (Take(VK_F9)) {
        ShowSettingsDialog();
    } else if (Keys[VK_1] || Keys[VK_2]) {
        ChooseMode();
    } else if (Take(VK_A)) {
        ToggleAutoPlay();
    } else if (Take(VK_B)) {
        Settings.ShowStars = !Settings.ShowStars;
        ApplyShowStars(Settings);
    } else if (Take(VK_F)) {
        Settings.ShowFPS = !Settings.ShowFPS;
        ApplyShowFPS(Settings);
    } else if (Take(VK_H)) {
        ToggleAutoHide();
    } else if (Take(VK_M)) {
        ToggleSound();
    } else if (Take(VK_N)) {
        Figure->NextShape();
    } else if (Keys[VK_O] && Keys[VK_CONTROL]) {
        Keys[VK_O] = false;
        Keys[VK_CONTROL] = false;
        OpenFile();
    } else if (Take(VK_P)) {
        if (Settings.EnableSound && PlayState != psNone) PlayMusic();
    } else if (Take(VK_R)) {
        Settings.RandomColor = !Settings.RandomColor;
        ApplyRandomColor(Settings);
    } else if (Take(VK_S)) {
        if (Settings.EnableSound) StopMusic();
    } else if (Take(VK_T)) {
        Settings.ShowTime = !Settings.ShowTime;
        ApplyShowTime(Settings);
    } else if (Take(VK_L)) {
        SetListening(!Settings.Listen);
    } else if (Take(VK_NEXT)) {
        PlayNextTrack();
    } else if (Take(VK_PRIOR)) {
        PlayPreviousTrack();
    } else if (Take(VK_LEFT)) {
        SeekTrackBy(-SeekStep);
    } else if (Take(VK_RIGHT)) {
        SeekTrackBy(+SeekStep);
    } else if (VolumeDownPressed()) {
        Keys[VK_SUBTRACT] = false;
        Keys[VK_OEM_MINUS] = false;
        ChangeVolume(-1);
    } else if (VolumeUpPressed()) {
        Keys[VK_ADD] = false;
        Keys[VK_OEM_PLUS] = false;
        ChangeVolume(+1);
    } else if (Take(VK_MEDIA_PLAY_PAUSE)) {
        PlayPauseCommand();
    } else if (Take(VK_MEDIA_STOP)) {
        StopCommand();
    } else if (Take(VK_MEDIA_NEXT_TRACK)) {
        NextTrackCommand();
    } else if (Take(VK_MEDIA_PREV_TRACK)) {
        PreviousTrackCommand();
    } else if (Take(VK_VOLUME_MUTE)) {
        ToggleSpeakerCommand();
    } else if (Take(VK_VOLUME_DOWN)) {
        if (Settings.EnableSound) ChangeVolume(-MediaVolumeStep);
    } else if (Take(VK_VOLUME_UP)) {
        if (Settings.EnableSound) ChangeVolume(+MediaVolumeStep);
    }
    return true;
}

}  // namespace

bool KeyboardCommands() {
    ToggleHelpPanel();
    return RunOneCommand();
}
