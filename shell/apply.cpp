#include "shell/apply.h"

#include "audio/music.h"
#include "overlay/drawmsg.h"
#include "overlay/panelnavigate.h"
#include "scene/figure.h"
#include "scene/stars.h"
#include "shell/objects.h"

void ApplyShowStars(const TSettings& settings) { Stars->Visible = settings.ShowStars; }

void ApplyShowFPS(const TSettings& settings) { DrawMsg->ShowFPS = settings.ShowFPS; }

void ApplyShowTime(const TSettings& settings) { DrawMsg->ShowTime = settings.ShowTime; }

void ApplyMode(const TSettings& settings) { Figure->Mode = settings.Mode; }

void ApplyRandomColor(const TSettings& settings) { Figure->RandomColor = settings.RandomColor; }

void ApplyTrace(const TSettings& settings) { Figure->SetTrace(settings.Trace); }

void ApplyAutoHide(const TSettings& settings) {
    if (!settings.AutoHide && PanelNavigate->ShowState == ssHidden)
        PanelNavigate->ShowState = ssShowing;
}

void ApplyAutoPlay(const TSettings& settings) {
    if (settings.AutoPlay && settings.EnableSound) ContinueMusic();
}

void ApplySound(const TSettings& settings) {
    if (!settings.EnableSound) StopMusic();
}

void ApplyVolume(const TSettings& settings) { SetMusicVolume(settings.VolumeMusic); }
