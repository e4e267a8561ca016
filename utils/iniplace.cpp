#include "utils/iniplace.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "utils/filename.h"

namespace {

constexpr const char* ConfigName = "veltra.ini";

std::string FolderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return home;
    const passwd* entry = getpwuid(getuid());
    if (entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] == '/')
        return entry->pw_dir;
    return {};
}

}  // namespace

TIniPlace ChooseIniPlace(const TIniFacts& facts) {
    const std::string beside = IniPathFor(facts.Executable);
    // Without a config folder there is nowhere else to go: the portable rule holds,
    // and a write that fails is silently not made, as for any unwritable INI.
    if (facts.FolderWritable || facts.ConfigFolder.empty()) return {beside, beside, ""};
    const std::string own = facts.ConfigFolder + "/" + ConfigName;
    if (facts.ConfigExists || !facts.BesideExists) return {own, own, facts.ConfigFolder};
    return {beside, own, facts.ConfigFolder};
}

TIniPlace FindIniPlace(const std::string& executable) {
    TIniFacts facts;
    facts.Executable = executable;
    facts.FolderWritable = access(FolderOf(IniPathFor(executable)).c_str(), W_OK) == 0;
    facts.BesideExists = FileExists(IniPathFor(executable));
    const std::string home = ConfigHome();
    if (!home.empty()) {
        facts.ConfigFolder = home + "/veltra";
        facts.ConfigExists = FileExists(facts.ConfigFolder + "/" + ConfigName);
    }
    return ChooseIniPlace(facts);
}

std::string ConfigHome() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // A relative value is invalid and is ignored, as the base-directory rules say.
    if (config != nullptr && config[0] == '/') return config;
    const std::string home = HomeFolder();
    if (home.empty()) return {};
    return (home == "/" ? "" : home) + "/.config";
}

bool MakePrivateFolder(const std::string& folder) {
    struct stat info {};
    if (stat(folder.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
    const std::string parent = FolderOf(folder);
    if (parent != folder && parent != "." && !MakePrivateFolder(parent)) return false;
    return mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}
