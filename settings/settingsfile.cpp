#include "settings/settingsfile.h"

#include "settings/commons.h"
#include "settings/ini.h"
#include "settings/settingstable.h"
#include "utils/filename.h"

namespace {

const TSettings Defaults;

// A number outside its range becomes the nearest one inside it, so what is used, what
// the controls show and what is written back agree.
void ReadRow(const TSettingRow& row) {
    if (row.Text) {
        std::string text;
        Ini.ReadString(row.Section, row.Key, "", text);
        Settings.*row.Text = text;
    } else if (row.Flag) {
        Settings.*row.Flag = Ini.ReadBool(row.Section, row.Key, Defaults.*row.Flag);
    } else {
        const int32_t value = Ini.ReadInteger(row.Section, row.Key, Defaults.*row.Number);
        Settings.*row.Number = row.Range.Clamp(value);
    }
}

bool IsDefault(const TSettingRow& row) {
    if (row.Text) return Settings.*row.Text == Defaults.*row.Text;
    if (row.Flag) return Settings.*row.Flag == Defaults.*row.Flag;
    return Settings.*row.Number == Defaults.*row.Number;
}

// A file name that holds a line break cannot be stored on one line: the accessor
// refuses it and the file keeps the name it had.
void WriteRow(const TSettingRow& row) {
    if (row.WrittenOnceUsed && IsDefault(row) && !Ini.HasKey(row.Section, row.Key)) return;
    if (row.Text)
        Ini.WriteString(row.Section, row.Key, Settings.*row.Text);
    else if (row.Flag)
        Ini.WriteBool(row.Section, row.Key, Settings.*row.Flag);
    else
        Ini.WriteInteger(row.Section, row.Key, Settings.*row.Number);
}

}  // namespace

void SetDefaultSettings() { Settings = TSettings(); }

void ReadSettings() {
    SetDefaultSettings();
    if (!FileExists(IniFileName)) return;
    Ini.FileName = IniFileName;
    for (const TSettingRow& row : SettingsTable()) ReadRow(row);
}

void WriteSettings() {
    Ini.FileName = IniFileName;
    for (const TSettingRow& row : SettingsTable()) WriteRow(row);
}
