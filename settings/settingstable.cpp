/*
 * Holds one row for each persistent setting and looks rows up by the field they store. A base
 * builder makes a text, flag or number row, and wrappers such as Slider or OnceUsed take that row
 * by value and add what only some settings need. Rows is constant after it is built, and callers
 * get views or references into it rather than copies.
 */
#include "settings/settingstable.h"

#include <array>
#include <cassert>

#include "settings/settingslayout.h"

namespace {

using enum TSettingEffect;

// ReadRow tests Text, then Flag, and takes everything else as a number, so each base builder sets
// just one of the three pointers.
TSettingRow TextRow(const char* section, const char* key, std::string TSettings::*field,
                    int control) {
    TSettingRow row{section, key};
    row.Text = field;
    row.Control = control;
    return row;
}

TSettingRow FlagRow(const char* section, const char* key, bool TSettings::*field,
                    TSettingEffect effect, int control) {
    TSettingRow row{section, key};
    row.Flag = field;
    row.Effect = effect;
    row.Control = control;
    return row;
}

// The range clamps what the file holds: a stored volume of 250 is read as 100.
TSettingRow NumberRow(const char* section, const char* key, int32_t TSettings::*field,
                      TSettingRange range, TSettingEffect effect, int control) {
    TSettingRow row{section, key};
    row.Number = field;
    row.Range = range;
    row.Effect = effect;
    row.Control = control;
    return row;
}

TSettingRow Enabling(TSettingRow row, int control) {
    row.EnablesControl = control;
    return row;
}

TSettingRow WithRadioOff(TSettingRow row, int offControl) {
    row.OffControl = offControl;
    return row;
}

// The format needs exactly one %d for the value; a literal percent sign is written %%.
TSettingRow Slider(TSettingRow row, int label, const char* format, int tickStep, int pageStep) {
    row.LabelControl = label;
    row.LabelFormat = format;
    row.TickStep = tickStep;
    row.PageStep = pageStep;
    return row;
}

// Once the file holds the key, the row is written even when the setting is back at its default;
// otherwise the old value would return at the next start.
TSettingRow OnceUsed(TSettingRow row) {
    row.WrittenOnceUsed = true;
    return row;
}

// Section and key are the names looked up in existing files, so renaming one makes the stored
// value fall back to its default. Rows with control 0 are not edited in the dialog.
const auto Rows = std::to_array<TSettingRow>({
    TextRow("Music", "File", &TSettings::FileName, IdFileEdit),
    FlagRow("Music", "Auto Play", &TSettings::AutoPlay, AutoPlay, IdAutoPlay),
    Enabling(FlagRow("Music", "Enable Sound", &TSettings::EnableSound, Sound, IdSound), IdVolume),
    Slider(
        NumberRow("Music", "Volume Music", &TSettings::VolumeMusic, VolumeRange, Volume, IdVolume),
        IdVolumeLabel, "Volume (%d%%)", 10, 10),
    FlagRow("Common", "Show Stars", &TSettings::ShowStars, Stars, IdShowStars),
    FlagRow("Common", "Show Time", &TSettings::ShowTime, Clock, IdShowTime),
    FlagRow("Common", "Show FPS", &TSettings::ShowFPS, FrameRate, IdShowFPS),
    FlagRow("Common", "Auto Hide", &TSettings::AutoHide, AutoHide, IdAutoHide),
    WithRadioOff(FlagRow("Shape", "Mode", &TSettings::Mode, Mode, IdTriangles), IdPoints),
    FlagRow("Shape", "Random Color", &TSettings::RandomColor, RandomColor, IdRandomColor),
    Slider(NumberRow("Shape", "Trace", &TSettings::Trace, TraceRange, Trace, IdTrace), IdTraceLabel,
           "Trace (%d)", 0, 5),
    OnceUsed(FlagRow("Desktop", "Listen", &TSettings::Listen, Listen, 0)),
    OnceUsed(FlagRow("Desktop", "Show Title", &TSettings::ShowTitle, None, 0)),
    // Read at start-up, before the window is made.
    OnceUsed(NumberRow("Desktop", "Scale", &TSettings::Scale, ScaleRange, None, 0)),
});

// The column is itself a member pointer of the row, so row.*column gives the settings field that
// row stores. Rows of another kind hold null there and cannot match a real field; a null field
// would match the File row.
template <typename Member>
const TSettingRow& RowOf(Member TSettingRow::*column, Member field) {
    for (const TSettingRow& row : Rows)
        if (row.*column == field) return row;
    // Where NDEBUG removes the assert, the first row is returned so that the reference is still a
    // valid one.
    assert(false && "every setting has a row");
    return Rows.front();
}

}  // namespace

std::span<const TSettingRow> SettingsTable() { return Rows; }

const TSettingRow& SettingRow(bool TSettings::*flag) { return RowOf(&TSettingRow::Flag, flag); }

const TSettingRow& SettingRow(int32_t TSettings::*number) {
    return RowOf(&TSettingRow::Number, number);
}
