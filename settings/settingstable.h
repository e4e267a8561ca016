// The settings table: every persistent setting once, in the order the INI file holds
// them. Reading and writing the file, the settings dialog's fill and read-back, the
// start-up and the keys all go through its rows, so a new setting is one row (plus its
// control in settings/settingslayout.cpp when the dialog edits it).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/window/displayscale.h"
#include "settings/commons.h"

// The range of a number setting; values read or set outside it become the nearest end.
struct TSettingRange {
    int32_t Min;
    int32_t Max;
    int32_t Clamp(int32_t value) const { return value < Min ? Min : value > Max ? Max : value; }
};

inline constexpr TSettingRange VolumeRange{0, 100};  // percent
inline constexpr TSettingRange TraceRange{0, 20};    // trace points
// 0: the desktop's scale; above it a scale forced, up to the largest the window draws at.
inline constexpr TSettingRange ScaleRange{0, window::MaximumDisplayScale};

// What a changed setting does to the running program; the shell carries each out
// (shell/apply.h).
enum class TSettingEffect {
    None,         // read where it is used
    Stars,        // the star field drawn or not
    FrameRate,    // the frame-rate message
    Clock,        // the playing-time message
    Mode,         // points or triangles
    RandomColor,  // the figure's cycling colour
    Trace,        // the figure's trace length
    AutoHide,     // a hidden navigation panel slides back when auto-hide goes off
    AutoPlay,     // music goes on when auto-play comes on with the sound enabled
    Sound,        // the music stops when the sound is disabled
    Volume,       // the music is heard at the volume
    Listen,       // the desktop's sound is recorded or not
};

struct TSettingRow {
    const char* Section;
    const char* Key;
    // Exactly one of the three members is set: the field the row stores. Its default is
    // the field's value in a fresh TSettings.
    std::string TSettings::*Text = nullptr;
    bool TSettings::*Flag = nullptr;
    int32_t TSettings::*Number = nullptr;
    TSettingRange Range{0, 0};  // numbers only
    TSettingEffect Effect = TSettingEffect::None;
    // The dialog's control that edits it (0: none). A flag's control is checked for
    // true; OffControl, a radio button beside it, for false. A number's control is a
    // slider whose live label LabelControl shows LabelFormat with the value.
    int Control = 0;
    int OffControl = 0;
    int EnablesControl = 0;  // a flag's check box enables this control while checked
    int LabelControl = 0;
    const char* LabelFormat = nullptr;
    int TickStep = 0;  // 0: no ticks
    int PageStep = 0;
    // Written only once the setting has left its default or the file already holds
    // it, so a player that never used it writes the file it always wrote.
    bool WrittenOnceUsed = false;
};

// All rows, in the file's order.
std::span<const TSettingRow> SettingsTable();

// The row of a field.
const TSettingRow& SettingRow(bool TSettings::*flag);
const TSettingRow& SettingRow(int32_t TSettings::*number);
