#include "utils/playlist.h"

#include <cstdint>
#include <cstring>
#include <map>

#include "utils/filename.h"
#include "utils/formats.h"
#include "utils/text.h"

namespace {

// The queue's own comment line: which entry was playing.
constexpr const char* CurrentMark = "#VELTRA-CURRENT:";
constexpr const char* ByteOrderMark = "\xEF\xBB\xBF";

std::string Trimmed(const std::string& text) { return Trim(text, " \t\r\n"); }

// The text's lines, whatever ends them (LF, CR LF or a lone CR).
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = text.compare(0, 3, ByteOrderMark) == 0 ? 3 : 0;
    while (at < text.size()) {
        const size_t end = text.find_first_of("\r\n", at);
        lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) break;
        at = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return lines;
}

// The decimal number that is the whole text; false for anything else or one too large.
bool WholeNumber(const std::string& text, uint64_t& number) {
    if (text.empty() || text.size() > 18) return false;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    number = value;
    return true;
}

PlaylistEntry EntryOf(const std::string& text, const std::string& folder) {
    if (IsRemoteUri(text)) return {text, true};
    return {PathFromArgument(text, folder), false};
}

Playlist ReadM3u(const std::string& text, const std::string& folder) {
    Playlist playlist;
    uint64_t current = UINT64_MAX;
    for (const std::string& line : Lines(text)) {
        const std::string entry = Trimmed(line);
        if (entry.compare(0, std::char_traits<char>::length(CurrentMark), CurrentMark) == 0)
            WholeNumber(entry.substr(std::char_traits<char>::length(CurrentMark)), current);
        if (entry.empty() || entry[0] == '#') continue;
        playlist.Entries.push_back(EntryOf(entry, folder));
    }
    playlist.Current =
        current < playlist.Entries.size() ? static_cast<size_t>(current) : playlist.Entries.size();
    return playlist;
}

Playlist ReadPls(const std::string& text, const std::string& folder) {
    std::map<uint64_t, std::string> files;  // by their numbers; a number given twice: the last
    for (const std::string& line : Lines(text)) {
        const size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        const std::string key = AsciiLower(Trimmed(line.substr(0, equals)));
        uint64_t number = 0;
        if (key.compare(0, 4, "file") != 0 || !WholeNumber(key.substr(4), number)) continue;
        const std::string value = Trimmed(line.substr(equals + 1));
        if (value.empty())
            files.erase(number);
        else
            files[number] = value;
    }
    Playlist playlist;
    for (const auto& [number, value] : files) playlist.Entries.push_back(EntryOf(value, folder));
    playlist.Current = playlist.Entries.size();
    return playlist;
}

// An absolute path as a file:// URI: every byte but the unreserved ones and the
// slashes percent-encoded.
std::string FileUriOf(const std::string& path) {
    static const char Hex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || std::strchr("/-._~", c) != nullptr) {
            uri += c;
        } else {
            uri += '%';
            uri += Hex[byte >> 4];
            uri += Hex[byte & 15];
        }
    }
    return uri;
}

// A path on a line of its own, as ReadM3u gives it back: the path itself when the line
// reads back as the same path, else (blanks at its ends, a line break) its file:// URI. Empty for a
// path no line can give back: an empty one, or a relative one that cannot stand on a line (a
// relative entry is read from the reader's folder in any case).
std::string QueueLine(const std::string& path) {
    const bool oneLine = !path.empty() && path.find_first_of("\r\n") == std::string::npos &&
                         Trimmed(path) == path && path[0] != '#';
    if (path.empty() || path[0] != '/') return oneLine ? path : std::string();
    return oneLine ? path : FileUriOf(path);
}

}  // namespace

PlaylistFormat PlaylistFormatOf(const std::string& name) {
    const std::string extension = AsciiLower(ExtensionOf(name));
    if (!IsPlaylistExtension(extension)) return PlaylistFormat::None;
    // PLS is a list of keys; every other playlist is M3U's list of lines.
    return extension == "pls" ? PlaylistFormat::Pls : PlaylistFormat::M3u;
}

Playlist ReadPlaylist(const std::string& text, PlaylistFormat format, const std::string& folder) {
    switch (format) {
        case PlaylistFormat::M3u:
            return ReadM3u(text, folder);
        case PlaylistFormat::Pls:
            return ReadPls(text, folder);
        default:
            return {};
    }
}

std::string QueueAsM3u8(const std::vector<std::string>& paths, size_t current) {
    constexpr size_t None = static_cast<size_t>(-1);
    std::string entries;
    size_t written = 0, currentLine = None;
    for (size_t i = 0; i < paths.size(); ++i) {
        const std::string line = QueueLine(paths[i]);
        if (line.empty()) continue;
        // The track that was playing, or the first one written after it.
        if (currentLine == None && i >= current) currentLine = written;
        entries += line + "\n";
        ++written;
    }
    if (currentLine == None) currentLine = written;  // names none
    return std::string("#EXTM3U\n") + CurrentMark + std::to_string(currentLine) + "\n" + entries;
}
