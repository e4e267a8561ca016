// Reading and writing Settings from and to the INI file IniFileName.
#pragma once

void SetDefaultSettings();
// Defaults, then whatever the file holds. A missing file (or a directory at its
// path) leaves the defaults.
void ReadSettings();
// Writes every row of the settings table in order, in one replace of the file: the
// eleven keys, then the "Desktop" rows a player writes only once they were used. A file
// that cannot be written is left as it was.
void WriteSettings();
