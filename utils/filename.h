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

// A file:// URI becomes its decoded path (file:///a%20b and file://localhost/a%20b
// give "/a b"); a relative name is joined to folder; an absolute name is kept ("." and
// ".." resolved by name). Other URIs (http://...), file:// URIs of another host and
// those holding %00 are kept as they are and cannot be loaded.
std::string PathFromArgument(const std::string& argument, const std::string& folder);

// A URI that names no local file: another scheme than file ("http://x/a.mp3"), another
// host's file ("file://host/a.mp3"), or a file:// URI no file's name can be (%00).
bool IsRemoteUri(const std::string& name);
