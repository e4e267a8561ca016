/*
 * Splits and joins paths as plain text at '/', and turns a command-line argument or URI into a
 * local path. NameOf and FolderOf are the base: ExtensionOf and StemOf cut the name at the dot
 * ExtensionDot finds, and IniPathFor joins folder and stem again through PathIn. PathFromArgument
 * gives back unchanged a URI it cannot map, and IsRemoteUri relies on that. Only ModuleFileName
 * and FileExists ask the system.
 */
#include "utils/filename.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <filesystem>

#include "utils/text.h"

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = AsciiLower(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Decodes in one pass, so "%2541" gives "%41" and not "A". A '%' without two hex digits after it
// is kept as text, as in "100%".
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

// "scheme:" at the start, as URIs have and file names rarely do.
bool HasUriScheme(const std::string& text) {
    const size_t colon = text.find("://");
    if (colon == std::string::npos || colon == 0) return false;
    // The cast matters: isalnum is undefined for the negative values a plain char can hold.
    return std::all_of(text.begin(), text.begin() + static_cast<long>(colon), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    });
}

// The path of a file:// URI on this machine, with its host (none or localhost) taken
// away; empty for another host's file.
std::string LocalFileUriPath(const std::string& uri) {
    std::string rest = uri.substr(7);
    // Removes 9 characters of the 10 matched, so the slash stays: "localhost/a" becomes "/a".
    if (StartsWithNoCase(rest, "localhost/")) rest = rest.substr(9);
    if (rest.empty() || rest[0] != '/') return {};
    return rest;
}

// Where the name's extension dot is; npos for a name without one.
size_t ExtensionDot(std::string_view name) {
    const size_t dot = name.rfind('.');
    // A name without a dot passes rfind's npos through, and StemOf's substr(0, npos) then keeps
    // the whole name.
    return dot == 0 ? std::string_view::npos : dot;
}

}  // namespace

std::string FolderOf(std::string_view path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return ".";
    return std::string(slash == 0 ? "/" : path.substr(0, slash));
}

std::string NameOf(std::string_view path) {
    const size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string ExtensionOf(std::string_view path) {
    const std::string name = NameOf(path);
    const size_t dot = ExtensionDot(name);
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::string StemOf(std::string_view path) {
    const std::string name = NameOf(path);
    return name.substr(0, ExtensionDot(name));
}

std::string PathIn(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (path.empty() || path.back() != '/') path += '/';
    return path + std::string(name);
}

std::string IniPathFor(const std::string& executable) {
    std::string stem = StemOf(executable);
    if (stem.size() > 255) stem.resize(255);
    return PathIn(FolderOf(executable), stem + ".ini");
}

std::string ModuleFileName() {
    char buffer[PATH_MAX];
    // readlink writes no terminating zero, so the string is built from the returned length.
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
