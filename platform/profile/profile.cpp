#include "platform/profile/profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "utils/text.h"

namespace profile {
namespace {

struct Lines {
    std::vector<std::string> Text;
    bool EndsWithNewline = true;
};

// Blanks around names and values; a CR of a CR LF file is one too.
constexpr const char* Blanks = " \t\r";

bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Reads the whole file. Nothing when it is missing, not a regular file, too large
// or unreadable; an empty list when it exists and is empty.
std::optional<Lines> ReadLines(const std::string& file) {
    int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<uint64_t>(info.st_size) > MaxFileSize) {
        close(fd);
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
            return std::nullopt;
        }
    }
    close(fd);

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

bool WriteAtomically(const std::string& file, const std::string& text) {
    size_t slash = file.find_last_of('/');
    std::string folder = slash == std::string::npos ? "." : file.substr(0, slash);
    std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
    std::string temp = folder + "/." + name + ".XXXXXX";
    std::vector<char> pattern(temp.begin(), temp.end());
    pattern.push_back('\0');
    int fd = mkstemp(pattern.data());
    if (fd < 0) return false;
    std::string tempName(pattern.data());

    struct stat old {};
    mode_t mode = 0644;
    if (stat(file.c_str(), &old) == 0) mode = old.st_mode & 07777;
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

}  // namespace

std::optional<std::string> ReadValue(const std::string& file, const std::string& section,
                                     const std::string& key, size_t maxChars) {
    std::optional<Lines> lines = ReadLines(file);
    if (!lines) return std::nullopt;
    bool inSection = false;
    for (const std::string& line : lines->Text) {
        if (std::optional<std::string> name = SectionName(line)) {
            inSection = SameName(*name, section);
            continue;
        }
        if (!inSection) continue;
        std::optional<KeyLine> entry = ParseKeyLine(line);
        if (!entry || !SameName(entry->Name, key)) continue;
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

bool WriteString(const std::string& file, const std::string& section, const std::string& key,
                 const std::string& value) {
    if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value)) return false;
    if (section.find(']') != std::string::npos || key.find('=') != std::string::npos) return false;

    Lines lines;
    struct stat info {};
    if (stat(file.c_str(), &info) == 0) {
        std::optional<Lines> existing = ReadLines(file);
        if (!existing) return false;  // never replace a file we could not read whole
        lines = *existing;
    }

    const std::string entry = key + "=" + value;
    bool inSection = false;
    int sectionEnd = -1;  // index after the last key line of the wanted section
    for (size_t i = 0; i < lines.Text.size(); ++i) {
        if (std::optional<std::string> name = SectionName(lines.Text[i])) {
            if (inSection) break;
            inSection = SameName(*name, section);
            if (inSection) sectionEnd = static_cast<int>(i) + 1;
            continue;
        }
        if (!inSection) continue;
        std::optional<KeyLine> parsed = ParseKeyLine(lines.Text[i]);
        if (parsed && SameName(parsed->Name, key)) {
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
    return WriteAtomically(file, text);
}

}  // namespace profile
