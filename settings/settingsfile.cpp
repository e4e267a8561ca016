#include "settings/settingsfile.h"

#include <algorithm>

#include "settings/commons.h"
#include "settings/ini.h"
#include "utils/filename.h"

namespace {

constexpr int32_t MaxVolume = 100;    // the volume slider's range 0..100
constexpr int32_t LongestTrace = 20;  // the trace slider's range 0..20

// A value outside its control's range becomes the nearest one inside it, so what is
// used, what the controls show and what is written back agree.
int32_t Clamped(int32_t value, int32_t low, int32_t high) { return std::clamp(value, low, high); }

}  // namespace

void SetDefaultSettings() { Settings = TSettings(); }

void ReadSettings() {
    SetDefaultSettings();
    if (!FileExists(IniFileName)) return;
    Ini.FileName = IniFileName;

    std::string fileName;
    Ini.ReadString("Music", "File", "", fileName);
    Settings.FileName = fileName;
    Settings.AutoPlay = Ini.ReadBool("Music", "Auto Play", true);
    Settings.EnableSound = Ini.ReadBool("Music", "Enable Sound", true);
    Settings.VolumeMusic = Clamped(Ini.ReadInteger("Music", "Volume Music", 100), 0, MaxVolume);
    Settings.ShowStars = Ini.ReadBool("Common", "Show Stars", true);
    Settings.ShowTime = Ini.ReadBool("Common", "Show Time", true);
    Settings.ShowFPS = Ini.ReadBool("Common", "Show FPS", true);
    Settings.AutoHide = Ini.ReadBool("Common", "Auto Hide", true);
    Settings.Mode = Ini.ReadBool("Shape", "Mode", true);
    Settings.RandomColor = Ini.ReadBool("Shape", "Random Color", true);
    Settings.Trace = Clamped(Ini.ReadInteger("Shape", "Trace", 10), 0, LongestTrace);
    Settings.Listen = Ini.ReadBool("Desktop", "Listen", false);
}

void WriteSettings() {
    Ini.FileName = IniFileName;
    // A file name that holds a line break cannot be stored on one line: the
    // accessor refuses it and the file keeps the name it had.
    Ini.WriteString("Music", "File", Settings.FileName);
    Ini.WriteBool("Music", "Auto Play", Settings.AutoPlay);
    Ini.WriteBool("Music", "Enable Sound", Settings.EnableSound);
    Ini.WriteInteger("Music", "Volume Music", Settings.VolumeMusic);
    Ini.WriteBool("Common", "Show Stars", Settings.ShowStars);
    Ini.WriteBool("Common", "Show Time", Settings.ShowTime);
    Ini.WriteBool("Common", "Show FPS", Settings.ShowFPS);
    Ini.WriteBool("Common", "Auto Hide", Settings.AutoHide);
    Ini.WriteBool("Shape", "Mode", Settings.Mode);
    Ini.WriteBool("Shape", "Random Color", Settings.RandomColor);
    Ini.WriteInteger("Shape", "Trace", Settings.Trace);
    // Written after the other sections, and only once the mode was used, so that a
    // player that never listened keeps writing the eleven keys alone.
    if (Settings.Listen || Ini.HasKey("Desktop", "Listen"))
        Ini.WriteBool("Desktop", "Listen", Settings.Listen);
}
