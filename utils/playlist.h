// Playlists as text: reading M3U (and its UTF-8 form M3U8) and PLS files into their
// entries, and writing the play queue as M3U8. Only text is handled here: whether an
// entry's file is there, or is a playlist itself, is for the caller to find out.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

enum class PlaylistFormat { None, M3u, Pls };

// By the name's extension, in any case: .m3u and .m3u8 are M3U, .pls is PLS.
PlaylistFormat PlaylistFormatOf(const std::string& name);

struct PlaylistEntry {
    std::string Path;     // a local file: absolute, "." and ".." resolved; else the URI
    bool Remote = false;  // a URI of another scheme or host (http://...): not playable
};

struct Playlist {
    std::vector<PlaylistEntry> Entries;  // in the playlist's order
    // The entry that was playing when the queue was saved (see QueueAsM3u8); Entries'
    // size when the text names none.
    size_t Current = 0;
};

// The entries of the playlist's text. Relative entries are taken from folder (the
// playlist's own), file:// URIs become their paths. M3U: one entry a line, blank lines
// and lines starting with '#' left out. PLS: the FileN keys of any section, in the order
// of their numbers. A UTF-8 byte order mark at the start and CR LF line ends are taken
// as they come; blanks around an entry are dropped.
Playlist ReadPlaylist(const std::string& text, PlaylistFormat format, const std::string& folder);

// The play queue as an M3U8 playlist: the header, one absolute path a line and, as a
// comment any other player passes over, which of them was playing. A path that would not
// read back as itself from its line (blanks at its ends, a line break) is written as its
// percent-encoded file:// URI, which ReadPlaylist decodes. An empty path is left out
// (the mark then names the track after it).
std::string QueueAsM3u8(const std::vector<std::string>& paths, size_t current);
