#include "settings/settingsfile.h"

#include <string>
#include <utility>
#include <vector>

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
        // A missing or empty value leaves the default (the file name's is empty).
        std::string text = Defaults.*row.Text;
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

// The row's key with the text it is written as, unless it is written only once used
// and was not.
void AddRowWrite(const TSettingRow& row, std::vector<profile::KeyWrite>& writes) {
    if (row.WrittenOnceUsed && IsDefault(row) && !Ini.HasKey(row.Section, row.Key)) return;
    std::string value = row.Text   ? Settings.*row.Text
                        : row.Flag ? TIni::BoolText(Settings.*row.Flag)
                                   : TIni::IntegerText(Settings.*row.Number);
    writes.push_back({row.Section, row.Key, std::move(value)});
}

}  // namespace

void SetDefaultSettings() { Settings = TSettings(); }

void ReadSettings() {
    SetDefaultSettings();
    if (!FileExists(IniFileName)) return;
    Ini.FileName = IniFileName;
    for (const TSettingRow& row : SettingsTable()) ReadRow(row);
}

// One replacement of the file for all rows, so a run killed while it writes leaves the
// old file or the new one. A file name that holds a line break cannot be stored on one
// line: that write is refused and the file keeps the name it had.
void WriteSettings() {
    Ini.FileName = IniFileName;
    std::vector<profile::KeyWrite> writes;
    for (const TSettingRow& row : SettingsTable()) AddRowWrite(row, writes);
    Ini.WriteAll(writes);
}
