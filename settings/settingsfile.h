// Reading and writing Settings from and to the INI file IniFileName.
#pragma once

void SetDefaultSettings();
// Defaults, then whatever the file holds. A missing file (or a directory at its
// path) leaves the defaults.
void ReadSettings();
// Writes all eleven keys, in order, then "Listen" of "Desktop" when the listening mode
// is on or the file already holds that key. A file that cannot be written is left as
// it was.
void WriteSettings();
