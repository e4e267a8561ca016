/*
 * Decides where settings and queue live, in two steps: FindIniPlace asks the system for the facts,
 * and ChooseIniPlace turns them into paths without touching the disk, so the rule can be run on
 * made-up facts. An empty string means "unknown" or "none" throughout, and the rule branches on
 * it. Neither step creates a folder; MakePrivateFolder does that separately.
 */
#include "utils/iniplace.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "utils/filename.h"

namespace {

constexpr const char* ConfigName = "veltra.ini";
constexpr const char* QueueName = "queue.m3u8";

// An absolute path from the variable, else the home folder's sub-folder; empty when no
// home folder is known. A relative value is invalid and is ignored, as the
// base-directory rules say.
std::string BaseFolder(const char* variable, const char* underHome);

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return home;
    // The entry belongs to the C library and later lookups may overwrite it, so the path is
    // returned as a copy.
    const passwd* entry = getpwuid(getuid());
    if (entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] == '/')
        return entry->pw_dir;
    return {};
}

std::string BaseFolder(const char* variable, const char* underHome) {
    const char* value = std::getenv(variable);
    // A variable set to an empty text fails this test too and falls back to the home folder.
    if (value != nullptr && value[0] == '/') return value;
    const std::string home = HomeFolder();
    if (home.empty()) return {};
    // A home of "/" is dropped so that the result is "/.config" and not "//.config".
    return (home == "/" ? "" : home) + underHome;
}

}  // namespace

TIniPlace ChooseIniPlace(const TIniFacts& facts) {
    const std::string beside = IniPathFor(facts.Executable);
    // Without a config folder there is nowhere else to go: the portable rule holds,
    // and a write that fails is silently not made, as for any unwritable INI.
    if (facts.FolderWritable || facts.ConfigFolder.empty())
        return {beside, beside, "", QueuePathBeside(beside), "", ""};
    TIniPlace place;
    const std::string own = facts.ConfigFolder + "/" + ConfigName;
    // The INI beside the executable is read only when it exists and the user's own does not. With
    // neither, the own path is named although no file is there yet.
    place.ReadFrom = facts.ConfigExists || !facts.BesideExists ? own : beside;
    place.WriteTo = own;
    place.MakeFolder = facts.ConfigFolder;
    if (!facts.StateFolder.empty()) {
        place.QueueFile = facts.StateFolder + "/" + QueueName;
        place.QueueFolder = facts.StateFolder;
    }
    // Either INI marks a run as not the first.
    if (!facts.ConfigExists && !facts.BesideExists) place.FirstRunMusic = facts.DemoTune;
    return place;
}

TIniPlace FindIniPlace(const std::string& executable) {
    TIniFacts facts;
    facts.Executable = executable;
    facts.FolderWritable = access(FolderOf(IniPathFor(executable)).c_str(), W_OK) == 0;
    facts.BesideExists = FileExists(IniPathFor(executable));
    const std::string home = ConfigHome();
    // An unknown home must leave ConfigFolder empty: adding "/veltra" to it would name a folder in
    // the root, and the portable fallback would not be chosen.
    if (!home.empty()) {
        facts.ConfigFolder = home + "/veltra";
        facts.ConfigExists = FileExists(facts.ConfigFolder + "/" + ConfigName);
    }
    const std::string state = StateHome();
    if (!state.empty()) facts.StateFolder = state + "/veltra";
    const std::string demo = InstalledDemoTune(executable);
    if (FileExists(demo)) facts.DemoTune = demo;
    return ChooseIniPlace(facts);
}

std::string ConfigHome() { return BaseFolder("XDG_CONFIG_HOME", "/.config"); }

std::string StateHome() { return BaseFolder("XDG_STATE_HOME", "/.local/state"); }

std::string CacheHome() { return BaseFolder("XDG_CACHE_HOME", "/.cache"); }

std::string QueuePathBeside(const std::string& ini) {
    // The size test comes first so that the subtraction cannot wrap below zero; a bare ".ini" is
    // kept whole.
    const std::string stem = ini.size() > 4 && ini.compare(ini.size() - 4, 4, ".ini") == 0
                                 ? ini.substr(0, ini.size() - 4)
                                 : ini;
    return stem + "-queue.m3u8";
}

std::string InstalledDemoTune(const std::string& executable) {
    // The inner FolderOf takes "/usr/bin/veltra" to "/usr/bin", the outer one to "/usr".
    return PathIn(FolderOf(FolderOf(executable)), "share/veltra/veltra-demo.xm");
}

bool MakePrivateFolder(const std::string& folder) {
    struct stat info {};
    // An existing folder ends the recursion and keeps its mode; an entry of another kind gives
    // false.
    if (stat(folder.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
    const std::string parent = FolderOf(folder);
    // mkdir makes one level only, so parents come first. FolderOf gives "/" for "/" and "." for a
    // bare name, and both must stop the recursion.
    if (parent != folder && parent != "." && !MakePrivateFolder(parent)) return false;
    return mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}
