/*
 * Carries a changed setting into the objects and the music through a table that pairs each effect
 * with its function. ApplyEffect runs the function for one effect, and ApplyShownSettings runs
 * those marked Shown for a whole record. The functions write through the global object pointers,
 * so the objects must have been created before.
 */
#include "shell/apply.h"

#include <array>

#include "audio/listening.h"
#include "audio/music.h"
#include "overlay/drawmsg.h"
#include "overlay/panelnavigate.h"
#include "scene/figure.h"
#include "scene/stars.h"
#include "shell/objects.h"

namespace {

struct TEffectFunction {
    TSettingEffect Effect;
    void (*Apply)(const TSettings&);
    bool Shown;  // an object shows it: copied in at start-up
};

// Every effect but None has an entry. A new effect left out here compiles, but ApplyEffect
// silently does nothing for it.
constexpr auto EffectFunctions = std::to_array<TEffectFunction>({
    {TSettingEffect::Stars, ApplyShowStars, true},
    {TSettingEffect::FrameRate, ApplyShowFPS, true},
    {TSettingEffect::Clock, ApplyShowTime, true},
    {TSettingEffect::Mode, ApplyMode, true},
    {TSettingEffect::RandomColor, ApplyRandomColor, true},
    {TSettingEffect::Trace, ApplyTrace, true},
    {TSettingEffect::AutoHide, ApplyAutoHide, false},
    {TSettingEffect::AutoPlay, ApplyAutoPlay, false},
    {TSettingEffect::Sound, ApplySound, false},
    {TSettingEffect::Volume, ApplyVolume, false},
    {TSettingEffect::Listen, ApplyListen, false},
});

// Null stands for an effect with nothing to carry out, such as None, so both callers test the
// result.
const TEffectFunction* FunctionOf(TSettingEffect effect) {
    for (const TEffectFunction& function : EffectFunctions)
        if (function.Effect == effect) return &function;
    return nullptr;
}

}  // namespace

// Hidden stars do not move either, so the field goes on from where it stood when shown again.
void ApplyShowStars(const TSettings& settings) { Stars->Visible = settings.ShowStars; }

void ApplyShowFPS(const TSettings& settings) { DrawMsg->ShowFPS = settings.ShowFPS; }

void ApplyShowTime(const TSettings& settings) { DrawMsg->ShowTime = settings.ShowTime; }

void ApplyMode(const TSettings& settings) { Figure->Mode = settings.Mode; }

void ApplyRandomColor(const TSettings& settings) { Figure->RandomColor = settings.RandomColor; }

void ApplyTrace(const TSettings& settings) { Figure->SetTrace(settings.Trace); }

void ApplyAutoHide(const TSettings& settings) {
    // Only the fully hidden state is changed; a panel in another state is left to go on as it is.
    // Turning auto-hide on does nothing here.
    if (!settings.AutoHide && PanelNavigate->ShowState == ssHidden)
        PanelNavigate->ShowState = ssShowing;
}

void ApplyAutoPlay(const TSettings& settings) {
    if (settings.AutoPlay && settings.EnableSound) ContinueMusic();
}

void ApplySound(const TSettings& settings) {
    // Enabling the sound starts nothing here; music goes on through ApplyAutoPlay, which also
    // requires auto-play.
    if (!settings.EnableSound) StopMusic();
}

void ApplyVolume(const TSettings& settings) { SetMusicVolume(settings.VolumeMusic); }

void ApplyListen(const TSettings& settings) { SetListening(settings.Listen); }

void ApplyEffect(TSettingEffect effect, const TSettings& settings) {
    if (const TEffectFunction* function = FunctionOf(effect)) function->Apply(settings);
}

void ApplyShownSettings(const TSettings& settings) {
    // Walking the settings table makes its order decide: the clock is applied before the frame
    // rate, though EffectFunctions lists them the other way round. Rows without an effect find no
    // function and are skipped.
    for (const TSettingRow& row : SettingsTable()) {
        const TEffectFunction* function = FunctionOf(row.Effect);
        if (function && function->Shown) function->Apply(settings);
    }
}
