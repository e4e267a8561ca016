// Where the settings file is read from and written to. A portable copy (its
// executable's folder can be written) keeps the INI beside itself. An installed copy
// keeps the user's settings in $XDG_CONFIG_HOME/veltra/veltra.ini, and reads an INI
// left beside the executable (an administrator's defaults) until the user has one.
#pragma once

#include <string>

struct TIniPlace {
    std::string ReadFrom;    // the INI the settings are read from at start-up
    std::string WriteTo;     // the INI they are written to at exit
    std::string MakeFolder;  // made (mode 0700) before writing; empty for a portable copy
};

// What the rule looks at, gathered from the system by FindIniPlace.
struct TIniFacts {
    std::string Executable;
    bool FolderWritable = false;  // a file can be created beside the executable
    bool BesideExists = false;    // an INI file is beside the executable
    std::string ConfigFolder;     // the user's $XDG_CONFIG_HOME/veltra; empty when unknown
    bool ConfigExists = false;    // ConfigFolder holds veltra.ini
};

// The rule itself, from the facts alone.
TIniPlace ChooseIniPlace(const TIniFacts& facts);

// The facts of this system for the executable, then the rule.
TIniPlace FindIniPlace(const std::string& executable);

// $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config (HOME from the
// password database when unset); empty when no home folder is known.
std::string ConfigHome();

// Creates the folder and its missing parents with mode 0700 (the config folders of a
// user are private). True when the folder exists afterwards.
bool MakePrivateFolder(const std::string& folder);
