#include "utils/filename.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <filesystem>

namespace {

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = Lower(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string PercentDecoded(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = HexValue(text[i + 1]);
            const int low = HexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (Lower(text[i]) != Lower(prefix[i])) return false;
    return true;
}

// "scheme:" at the start, as URIs have and file names rarely do.
bool HasUriScheme(const std::string& text) {
    const size_t colon = text.find("://");
    if (colon == std::string::npos || colon == 0) return false;
    return std::all_of(text.begin(), text.begin() + static_cast<long>(colon), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    });
}

// The path of a file:// URI on this machine, with its host (none or localhost) taken
// away; empty for another host's file.
std::string LocalFileUriPath(const std::string& uri) {
    std::string rest = uri.substr(7);
    if (StartsWithNoCase(rest, "localhost/")) rest = rest.substr(9);
    if (rest.empty() || rest[0] != '/') return {};
    return rest;
}

}  // namespace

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

std::string PathFromArgument(const std::string& argument, const std::string& folder) {
    if (StartsWithNoCase(argument, "file://")) {
        const std::string local = LocalFileUriPath(argument);
        if (local.empty()) return argument;  // another host's file
        std::string path = PercentDecoded(local);
        // %00 would end the name early wherever it is used: no such file can be meant.
        if (path.find('\0') != std::string::npos) return argument;
        return path;
    }
    if (HasUriScheme(argument)) return argument;
    if (!argument.empty() && argument[0] == '/') return argument;
    if (folder.empty()) return argument;
    // "." and ".." are taken away by name, as a shell's cd does.
    return (std::filesystem::path(folder) / argument).lexically_normal().string();
}

bool IsRemoteUri(const std::string& name) {
    if (StartsWithNoCase(name, "file://")) return PathFromArgument(name, "/") == name;
    return HasUriScheme(name);
}
