// File-name helpers.
#pragma once

#include <string>

// The INI path for an executable path: same folder, the base name with its
// extension replaced by ".ini" ("/opt/veltra/veltra" gives "/opt/veltra/veltra.ini",
// "/x/a.b" gives "/x/a.ini", "/x/.hidden" gives "/x/.hidden.ini").
std::string IniPathFor(const std::string& executable);

// Full path of the running executable, from /proc/self/exe; empty if unknown.
std::string ModuleFileName();

// True when an entry of that name exists and is not a directory.
bool FileExists(const std::string& path);
