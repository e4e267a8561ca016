// The formats table: every file extension the player plays, with its MIME types and the
// open dialog's group. The folder scan, the open dialog's filter, the desktop's MIME
// list (MPRIS, the desktop entry) and the documents all come from it.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct TFormat {
    const char* Extension;                 // lower case, without the dot
    std::array<const char*, 2> MimeTypes;  // nullptr where there are fewer
    const char* Group;                     // the open dialog's group: one of FormatGroups()
};

// The rows, in the order of the open dialog's "Playable files".
std::span<const TFormat> Formats();

// The playlists the player reads as queues (m3u, m3u8, pls), all of the group
// PlaylistGroup. They are opened, never found in a folder's scan.
std::span<const TFormat> PlaylistFormats();
inline constexpr const char* PlaylistGroup = "Playlists";

// True for a playlist's extension, in any case ("M3U8").
bool IsPlaylistExtension(std::string_view extension);

// The open dialog's groups after "Playable files", in their order.
std::span<const char* const> FormatGroups();

// True for a playable extension, in any case ("MP3", "it").
bool IsPlayableExtension(std::string_view extension);

// Every MIME type of the table once, in the table's order, then the playlists' types:
// what the desktop may hand the player.
std::vector<std::string> PlayableMimeTypes();

// The open dialog's filter: "Playable files" with every pattern, one entry per group
// ("MPEG - mp3/mp2/mp1|*.mp3;*.mp2;*.mp1"), the playlists' entry, then "All files|*.*".
std::string OpenDialogFilter();
