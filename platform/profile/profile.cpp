#include "platform/profile/profile.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <set>
#include <vector>

#include "utils/filename.h"
#include "utils/text.h"

namespace profile {
namespace {

struct Lines {
    std::vector<std::string> Text;
    bool EndsWithNewline = true;
};

// Blanks around names and values; a CR of a CR LF file is one too.
constexpr const char* Blanks = " \t\r";

// A file too large to read is said once per run, whether it was to be read or written.
void ReportOversized(const std::string& file) {
    static std::set<std::string> reported;
    if (!reported.insert(file).second) return;
    std::fprintf(stderr, "veltra: %s: larger than %zu MB, neither read nor written\n", file.c_str(),
                 MaxFileSize / (1024 * 1024));
}

// Reads the whole file. Nothing when it is missing, not a regular file, too large
// or unreadable.
std::optional<std::string> ReadText(const std::string& file) {
    int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return std::nullopt;
    }
    if (static_cast<uint64_t>(info.st_size) > MaxFileSize) {
        close(fd);
        ReportOversized(file);
        return std::nullopt;
    }
    std::string data;
    char buffer[65536];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0) {
            close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        data.append(buffer, static_cast<size_t>(n));
        // The file may grow while another program writes it.
        if (data.size() > MaxFileSize) {
            close(fd);
            ReportOversized(file);
            return std::nullopt;
        }
    }
    close(fd);
    return data;
}

// The text as lines, without their line ends (a CR before the LF goes too); an
// empty text gives an empty list.
Lines SplitLines(const std::string& data) {
    Lines lines;
    size_t start = 0;
    while (start < data.size()) {
        size_t end = data.find('\n', start);
        if (end == std::string::npos) {
            lines.Text.push_back(data.substr(start));
            lines.EndsWithNewline = false;
            break;
        }
        std::string line = data.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.Text.push_back(line);
        start = end + 1;
    }
    return lines;
}

std::optional<Lines> ReadLines(const std::string& file) {
    std::optional<std::string> text = ReadText(file);
    if (!text) return std::nullopt;
    return SplitLines(*text);
}

// "[name]" gives name; anything else gives nothing.
std::optional<std::string> SectionName(const std::string& line) {
    std::string t = Trim(line, Blanks);
    if (t.size() < 2 || t.front() != '[') return std::nullopt;
    size_t close = t.find(']');
    if (close == std::string::npos) return std::nullopt;
    return Trim(t.substr(1, close - 1), Blanks);
}

struct KeyLine {
    std::string Name;
    std::string Value;
};

std::optional<KeyLine> ParseKeyLine(const std::string& line) {
    std::string t = Trim(line, Blanks);
    if (t.empty() || t[0] == ';' || t[0] == '[') return std::nullopt;
    size_t eq = t.find('=');
    if (eq == std::string::npos) return std::nullopt;
    return KeyLine{Trim(t.substr(0, eq), Blanks), Trim(t.substr(eq + 1), Blanks)};
}

// Where a write of file goes: the end of its chain of symbolic links, so a settings
// file that is a link is updated where it lives and the link stays. Nothing for a
// chain that loops or runs on too long.
std::optional<std::string> LinkTarget(const std::string& file) {
    constexpr int LongestChain = 40;  // the system's own limit on links followed
    std::string path = file;
    for (int hop = 0; hop < LongestChain; ++hop) {
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
        std::vector<char> buffer(PATH_MAX);
        ssize_t n = readlink(path.c_str(), buffer.data(), buffer.size());
        if (n <= 0 || static_cast<size_t>(n) >= buffer.size()) return std::nullopt;
        std::string target(buffer.data(), static_cast<size_t>(n));
        path = target[0] == '/' ? target : PathIn(FolderOf(path), target);
    }
    return std::nullopt;
}

struct Place {
    std::string Folder;
    std::string Name;
};

Place PlaceOf(const std::string& file) { return {FolderOf(file), NameOf(file)}; }

// The temporary file that a write of name fills before it takes the name's place.
std::string TemporaryPattern(const Place& place) {
    return place.Folder + "/." + place.Name + ".XXXXXX";
}

bool IsTemporaryOf(const std::string& entry, const Place& place) {
    const std::string prefix = "." + place.Name + ".";
    constexpr size_t UniquePart = 6;  // mkstemp's XXXXXX
    if (entry.size() != prefix.size() + UniquePart || entry.compare(0, prefix.size(), prefix) != 0)
        return false;
    for (size_t i = prefix.size(); i < entry.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(entry[i]))) return false;
    return true;
}

// Replacing a file takes only the folder's permission, so a file that may not be
// written (0444 for anyone, or for us) is left as any unwritable file is.
bool MayNotBeWritten(const std::string& file, const struct stat& info) {
    return (info.st_mode & 0222) == 0 || access(file.c_str(), W_OK) != 0;
}

bool WriteAtomically(const std::string& file, const std::string& text, mode_t mode) {
    std::string temp = TemporaryPattern(PlaceOf(file));
    std::vector<char> pattern(temp.begin(), temp.end());
    pattern.push_back('\0');
    int fd = mkstemp(pattern.data());
    if (fd < 0) return false;
    std::string tempName(pattern.data());
    fchmod(fd, mode);

    bool ok = true;
    size_t done = 0;
    while (ok && done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0)
            ok = false;
        else
            done += static_cast<size_t>(n);
    }
    if (ok && fsync(fd) != 0) ok = false;
    if (close(fd) != 0) ok = false;
    if (ok && rename(tempName.c_str(), file.c_str()) != 0) ok = false;
    if (!ok) unlink(tempName.c_str());
    return ok;
}

bool HasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

// The text after one key write, exactly as the file would read after that write
// alone; nothing when the write is refused (a line break or a bracket in a name, a
// line break in the value, or a text too large to have been read back).
std::optional<std::string> Applied(const std::string& old, const KeyWrite& write) {
    const std::string& section = write.Section;
    const std::string& key = write.Key;
    if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(write.Value))
        return std::nullopt;
    if (section.find(']') != std::string::npos || key.find('=') != std::string::npos)
        return std::nullopt;
    if (old.size() > MaxFileSize) return std::nullopt;

    Lines lines = SplitLines(old);
    const std::string entry = key + "=" + write.Value;
    bool inSection = false;
    int sectionEnd = -1;  // index after the last key line of the wanted section
    for (size_t i = 0; i < lines.Text.size(); ++i) {
        if (std::optional<std::string> name = SectionName(lines.Text[i])) {
            if (inSection) break;
            inSection = EqualsNoCase(*name, section);
            if (inSection) sectionEnd = static_cast<int>(i) + 1;
            continue;
        }
        if (!inSection) continue;
        std::optional<KeyLine> parsed = ParseKeyLine(lines.Text[i]);
        if (parsed && EqualsNoCase(parsed->Name, key)) {
            lines.Text[i] = entry;
            sectionEnd = -2;
            break;
        }
        if (!Trim(lines.Text[i], Blanks).empty()) sectionEnd = static_cast<int>(i) + 1;
    }
    if (sectionEnd >= 0) {
        lines.Text.insert(lines.Text.begin() + sectionEnd, entry);
    } else if (sectionEnd == -1) {
        if (!lines.Text.empty() && !Trim(lines.Text.back(), Blanks).empty())
            lines.Text.push_back("");
        lines.Text.push_back("[" + section + "]");
        lines.Text.push_back(entry);
    }

    std::string text;
    for (size_t i = 0; i < lines.Text.size(); ++i) {
        text += lines.Text[i];
        if (i + 1 < lines.Text.size() || lines.EndsWithNewline || sectionEnd != -2) text += '\n';
    }
    return text;
}

// The target of file and the permissions a new version of it gets, when it may be
// replaced: nothing for a chain of links too long, or a file that may not be written.
std::optional<std::string> WritableTarget(const std::string& file, mode_t& mode, bool& exists) {
    std::optional<std::string> target = LinkTarget(file);
    if (!target) return std::nullopt;
    mode = 0644;
    struct stat info {};
    exists = stat(target->c_str(), &info) == 0;
    if (exists) {
        if (MayNotBeWritten(*target, info)) return std::nullopt;
        mode = info.st_mode & 07777;
    }
    return target;
}

// A temporary file this old was left by a run that ended before renaming it; a write
// takes milliseconds.
constexpr time_t StaleTemporarySeconds = 60;

}  // namespace

std::optional<std::string> ReadValue(const std::string& file, const std::string& section,
                                     const std::string& key, size_t maxChars) {
    std::optional<Lines> lines = ReadLines(file);
    if (!lines) return std::nullopt;
    bool inSection = false;
    for (const std::string& line : lines->Text) {
        if (std::optional<std::string> name = SectionName(line)) {
            inSection = EqualsNoCase(*name, section);
            continue;
        }
        if (!inSection) continue;
        std::optional<KeyLine> entry = ParseKeyLine(line);
        if (!entry || !EqualsNoCase(entry->Name, key)) continue;
        std::string value = entry->Value;
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        if (value.size() > maxChars) value.resize(maxChars);
        return value;
    }
    return std::nullopt;
}

std::string GetString(const std::string& file, const std::string& section, const std::string& key,
                      const std::string& fallback) {
    return ReadValue(file, section, key).value_or(fallback);
}

int ParseInt(const std::string& text, int fallback) {
    std::string t = Trim(text, Blanks);
    if (t.empty()) return fallback;
    size_t i = 0;
    bool negative = false;
    if (t[i] == '-' || t[i] == '+') negative = t[i++] == '-';
    long long value = 0;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) {
        value = value * 10 + (t[i++] - '0');
        if (value > static_cast<long long>(UINT_MAX)) value = UINT_MAX;  // saturate, never overflow
    }
    // The profile reader keeps the low 32 bits of what it parsed.
    return static_cast<int>(static_cast<uint32_t>(negative ? -value : value));
}

int GetInt(const std::string& file, const std::string& section, const std::string& key,
           int fallback) {
    std::optional<std::string> value = ReadValue(file, section, key);
    if (!value) return fallback;
    return ParseInt(*value, fallback);
}

bool WriteStrings(const std::string& file, const std::vector<KeyWrite>& writes) {
    mode_t mode = 0644;
    bool exists = false;
    const std::optional<std::string> target = WritableTarget(file, mode, exists);
    if (!target) return false;
    std::string text;
    if (exists) {
        std::optional<std::string> old = ReadText(*target);
        if (!old) return false;  // never replace a file we could not read whole
        text = std::move(*old);
    }
    const std::string before = text;
    bool allApplied = true;
    for (const KeyWrite& write : writes) {
        std::optional<std::string> next = Applied(text, write);
        if (next)
            text = std::move(*next);
        else
            allApplied = false;
    }
    if (exists && text == before) return allApplied;  // the file holds it all already
    if (!exists && text.empty()) return allApplied;   // nothing to create
    return WriteAtomically(*target, text, mode) && allApplied;
}

bool WriteString(const std::string& file, const std::string& section, const std::string& key,
                 const std::string& value) {
    return WriteStrings(file, {KeyWrite{section, key, value}});
}

std::optional<std::string> ReadFile(const std::string& file) { return ReadText(file); }

bool WriteFile(const std::string& file, const std::string& text) {
    mode_t mode = 0644;
    bool exists = false;
    const std::optional<std::string> target = WritableTarget(file, mode, exists);
    return target && WriteAtomically(*target, text, mode);
}

void RemoveStaleTemporaries(const std::string& file) {
    std::optional<std::string> target = LinkTarget(file);
    if (!target) return;
    const Place place = PlaceOf(*target);
    DIR* folder = opendir(place.Folder.c_str());
    if (!folder) return;
    std::vector<std::string> stale;
    const time_t now = time(nullptr);
    while (const dirent* entry = readdir(folder)) {
        if (!IsTemporaryOf(entry->d_name, place)) continue;
        const std::string path = place.Folder + "/" + entry->d_name;
        struct stat info {};
        // Only our own regular files (never what another user or a link put there), and
        // only old ones: a younger one is another running player's write in progress.
        if (lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid() &&
            now - info.st_mtime >= StaleTemporarySeconds)
            stale.push_back(path);
    }
    closedir(folder);
    for (const std::string& path : stale) unlink(path.c_str());
}

}  // namespace profile
