// From what the user names (files, folders, file:// URIs) to the files to play.
// Names are only ever looked at and listed, never run or opened here.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "utils/filename.h"

// At most this many playable files are taken from one folder and its subfolders, in
// order by path.
inline constexpr size_t FolderTrackLimit = 4000;
// At most this many entries of one folder and its subfolders are looked at.
inline constexpr size_t FolderEntryLimit = 50000;
// At most this many entries of one playlist are read.
inline constexpr size_t PlaylistEntryLimit = 20000;

// True for a name with a playable extension (utils/formats.h), in any case ("a.MP3").
bool IsPlayableName(const std::string& name);

// Natural order: runs of digits compare by their value ("track2" before
// "track10"), letters without regard to case; equal names fall back to bytes.
bool NaturalLess(std::string_view a, std::string_view b);
// Paths folder by folder in natural order ("a/2/x" before "a/10/x", "a b/x" after "a/x").
bool NaturalPathLess(const std::string& a, const std::string& b);

// The process's working folder; empty when it cannot be read (it was removed).
std::string WorkingFolder();

struct FolderListing {
    std::vector<std::string> Paths;  // full paths, natural order, at most the limit
    size_t Found = 0;                // playable files seen
    bool EntriesCut = false;         // the folder had more entries than were looked at
};

// The playable regular files inside folder and its subfolders (hidden ones and those a
// link leads back to are not entered), ordered by path.
FolderListing ListFolder(const std::string& folder, size_t trackLimit = FolderTrackLimit,
                         size_t entryLimit = FolderEntryLimit);

struct QueueNames {
    std::vector<std::string> Paths;     // what to play, in order
    std::vector<std::string> Unusable;  // names that are neither a file nor a folder
    std::vector<std::string> Notes;     // lines for standard error (cut folders)
};

// Each name given: a regular file is taken, a folder gives its listing, a playlist
// (.m3u, .m3u8, .pls) its entries (relative ones from its own folder; a folder or a
// playlist among them is expanded too; streams and entries not there are left out with
// a note; a playlist already read is not read again), anything else (missing, a FIFO,
// a device, a non-file URI, an empty name) is unusable. Relative names are taken from
// workingFolder.
QueueNames ExpandNames(const std::vector<std::string>& names, const std::string& workingFolder);

// True when path names a regular file now (a FIFO or device is not one).
bool IsRegularFile(const std::string& path);
