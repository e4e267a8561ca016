// Where the settings file is read from and written to. A portable copy (its
// executable's folder can be written) keeps the INI beside itself. An installed copy
// keeps the user's settings in $XDG_CONFIG_HOME/veltra/veltra.ini, and reads an INI
// left beside the executable (an administrator's defaults) until the user has one.
// The play queue is kept beside the INI of a portable copy, and in $XDG_STATE_HOME/
// veltra/queue.m3u8 for an installed one. An installed copy's first run, with no INI
// anywhere, plays the demo tune installed with it.
#pragma once

#include <string>

struct TIniPlace {
    std::string ReadFrom;     // the INI the settings are read from at start-up
    std::string WriteTo;      // the INI they are written to at exit
    std::string MakeFolder;   // made (mode 0700) before writing; empty for a portable copy
    std::string QueueFile;    // the saved play queue; empty when there is nowhere to keep it
    std::string QueueFolder;  // made (mode 0700) before saving it; empty for a portable copy
    // The music an installed copy's first run starts with; empty on every other run.
    std::string FirstRunMusic;
};

// What the rule looks at, gathered from the system by FindIniPlace.
struct TIniFacts {
    std::string Executable;
    bool FolderWritable = false;  // a file can be created beside the executable
    bool BesideExists = false;    // an INI file is beside the executable
    std::string ConfigFolder;     // the user's $XDG_CONFIG_HOME/veltra; empty when unknown
    bool ConfigExists = false;    // ConfigFolder holds veltra.ini
    std::string StateFolder;      // the user's $XDG_STATE_HOME/veltra; empty when unknown
    std::string DemoTune;         // the demo tune installed beside the program; empty if none
};

// The rule itself, from the facts alone.
TIniPlace ChooseIniPlace(const TIniFacts& facts);

// The facts of this system for the executable, then the rule.
TIniPlace FindIniPlace(const std::string& executable);

// $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config (HOME from the
// password database when unset); empty when no home folder is known.
std::string ConfigHome();

// $XDG_STATE_HOME when it is an absolute path, else $HOME/.local/state; empty when no
// home folder is known.
std::string StateHome();

// $XDG_CACHE_HOME when it is an absolute path, else $HOME/.cache; empty when no home
// folder is known. The desktop's covers are kept there.
std::string CacheHome();

// The queue file of a portable copy whose INI is ini: "/x/veltra.ini" gives
// "/x/veltra-queue.m3u8".
std::string QueuePathBeside(const std::string& ini);

// Where an installed program keeps its demo tune: <prefix>/share/veltra/veltra-demo.xm
// for <prefix>/bin/veltra.
std::string InstalledDemoTune(const std::string& executable);

// Creates the folder and its missing parents with mode 0700 (the config folders of a
// user are private). True when the folder exists afterwards.
bool MakePrivateFolder(const std::string& folder);
