#include "utils/filename.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>

std::string IniPathFor(const std::string& executable) {
    size_t slash = executable.find_last_of('/');
    std::string folder = slash == std::string::npos ? std::string() : executable.substr(0, slash);
    std::string name = slash == std::string::npos ? executable : executable.substr(slash + 1);
    size_t dot = name.find_last_of('.');
    // A name whose only dot is its first character has no extension.
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    if (name.size() > 255) name.resize(255);
    return folder + "/" + name + ".ini";
}

std::string ModuleFileName() {
    char buffer[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) return {};
    return std::string(buffer, static_cast<size_t>(length));
}

bool FileExists(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return false;
    return !S_ISDIR(info.st_mode);
}
