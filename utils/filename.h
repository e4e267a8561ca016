// Paths and names on the standard library: the parts of a path (folder, name, stem,
// extension), the INI file beside the executable, the running executable's own path,
// whether a file exists, and the names given on the command line or dropped on the
// window (relative names, file:// URIs, other URIs).
#pragma once

#include <string>
#include <string_view>

// The folder part of a path: "." for a bare name ("a.mp3"), "/" for a name in the root
// ("/a.mp3"), else everything before the last slash ("/x/y/a.mp3" gives "/x/y").
std::string FolderOf(std::string_view path);
// The name after the last slash ("/x/a.mp3" gives "a.mp3"; "a.mp3" gives itself).
std::string NameOf(std::string_view path);
// The name's text after its last dot, as it is written ("/x/a.b.MP3" gives "MP3"); empty
// when the name has no dot, or only one that starts it (".hidden" is no extension).
std::string ExtensionOf(std::string_view path);
// The name without its extension and that dot ("/x/a.b.mp3" gives "a.b", ".hidden" itself).
std::string StemOf(std::string_view path);
// name in folder: "/x" and "a" give "/x/a", "/" and "a" give "/a".
std::string PathIn(std::string_view folder, std::string_view name);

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
