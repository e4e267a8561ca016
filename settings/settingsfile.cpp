#include "settings/settingsfile.h"

#include "settings/commons.h"
#include "settings/ini.h"
#include "utils/filename.h"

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
    Settings.VolumeMusic = Ini.ReadInteger("Music", "Volume Music", 100);
    Settings.ShowStars = Ini.ReadBool("Common", "Show Stars", true);
    Settings.ShowTime = Ini.ReadBool("Common", "Show Time", true);
    Settings.ShowFPS = Ini.ReadBool("Common", "Show FPS", true);
    Settings.AutoHide = Ini.ReadBool("Common", "Auto Hide", true);
    Settings.Mode = Ini.ReadBool("Shape", "Mode", true);
    Settings.RandomColor = Ini.ReadBool("Shape", "Random Color", true);
    Settings.Trace = Ini.ReadInteger("Shape", "Trace", 10);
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
