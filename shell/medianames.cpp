#include "shell/medianames.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "utils/formats.h"

namespace fs = std::filesystem;

namespace {

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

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

// Compares the digit runs starting at a[i] and b[j]; moves i and j past them.
int CompareNumbers(const std::string& a, size_t& i, const std::string& b, size_t& j) {
    while (i < a.size() && a[i] == '0') ++i;
    while (j < b.size() && b[j] == '0') ++j;
    const size_t startA = i, startB = j;
    while (i < a.size() && IsDigit(a[i])) ++i;
    while (j < b.size() && IsDigit(b[j])) ++j;
    const size_t lengthA = i - startA, lengthB = j - startB;
    if (lengthA != lengthB) return lengthA < lengthB ? -1 : 1;
    const int order = a.compare(startA, lengthA, b, startB, lengthB);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

// What standard error says of a folder that was not taken whole.
std::string CutNote(const std::string& folder, const FolderListing& listing) {
    const std::string taken = std::to_string(listing.Paths.size());
    if (listing.EntriesCut)
        return folder + ": only " + taken +
               " playable files are queued (the folder has more than " +
               std::to_string(FolderEntryLimit) + " entries)";
    return folder + ": only the first " + taken + " of its " + std::to_string(listing.Found) +
           " playable files are queued";
}

}  // namespace

bool IsPlayableName(const std::string& name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || name.find('/', dot) != std::string::npos) return false;
    return IsPlayableExtension(std::string_view(name).substr(dot + 1));
}

bool NaturalLess(const std::string& a, const std::string& b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            const int order = CompareNumbers(a, i, b, j);
            if (order != 0) return order < 0;
            continue;
        }
        const char ca = Lower(a[i]), cb = Lower(b[j]);
        if (ca != cb) return static_cast<unsigned char>(ca) < static_cast<unsigned char>(cb);
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size()) return j < b.size();  // the shorter comes first
    return a < b;
}

std::string PathFromArgument(const std::string& argument, const std::string& workingFolder) {
    if (StartsWithNoCase(argument, "file://")) {
        std::string rest = argument.substr(7);
        if (StartsWithNoCase(rest, "localhost/")) rest = rest.substr(9);
        if (rest.empty() || rest[0] != '/') return argument;  // another host's file
        std::string path = PercentDecoded(rest);
        // %00 would end the name early wherever it is used: no such file can be meant.
        if (path.find('\0') != std::string::npos) return argument;
        return path;
    }
    if (HasUriScheme(argument)) return argument;
    if (!argument.empty() && argument[0] == '/') return argument;
    if (workingFolder.empty()) return argument;
    // "." and ".." are taken away by name, as a shell's cd does.
    return (fs::path(workingFolder) / argument).lexically_normal().string();
}

std::string WorkingFolder() {
    std::error_code error;
    const fs::path folder = fs::current_path(error);
    return error ? std::string() : folder.string();
}

bool IsRegularFile(const std::string& path) {
    std::error_code error;
    return fs::is_regular_file(fs::status(path, error));
}

FolderListing ListFolder(const std::string& folder, size_t trackLimit, size_t entryLimit) {
    FolderListing listing;
    std::error_code error;
    fs::directory_iterator entries(folder, fs::directory_options::skip_permission_denied, error);
    size_t looked = 0;
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        if (looked == entryLimit) {
            listing.EntriesCut = true;
            break;
        }
        ++looked;
        const fs::directory_entry& entry = *entries;
        const std::string name = entry.path().filename().string();
        if (!IsPlayableName(name)) continue;
        std::error_code statError;
        if (!entry.is_regular_file(statError)) continue;  // follows links; FIFOs are not files
        listing.Paths.push_back(entry.path().string());
    }
    std::sort(listing.Paths.begin(), listing.Paths.end(), NaturalLess);
    listing.Found = listing.Paths.size();
    if (listing.Paths.size() > trackLimit) listing.Paths.resize(trackLimit);
    return listing;
}

QueueNames ExpandNames(const std::vector<std::string>& names, const std::string& workingFolder) {
    QueueNames queue;
    for (const std::string& name : names) {
        // An empty name would stand for the working folder, and a name holding a NUL for
        // a file of a shorter name: neither names what it says.
        if (name.empty() || name.find('\0') != std::string::npos) {
            queue.Unusable.push_back(name);
            continue;
        }
        const std::string path = PathFromArgument(name, workingFolder);
        std::error_code error;
        const fs::file_status status = fs::status(path, error);
        if (fs::is_regular_file(status)) {
            queue.Paths.push_back(path);
        } else if (fs::is_directory(status)) {
            FolderListing listing = ListFolder(path);
            if (listing.EntriesCut || listing.Paths.size() < listing.Found)
                queue.Notes.push_back(CutNote(path, listing));
            queue.Paths.insert(queue.Paths.end(), listing.Paths.begin(), listing.Paths.end());
        } else {
            queue.Unusable.push_back(name);
        }
    }
    return queue;
}
