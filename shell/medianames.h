// From what the user names (files, folders, file:// URIs) to the files to play.
// Names are only ever looked at and listed, never run or opened here.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// At most this many playable files are taken from one folder, in name order.
inline constexpr size_t FolderTrackLimit = 4000;
// At most this many entries of one folder are looked at.
inline constexpr size_t FolderEntryLimit = 50000;

// True for a name with a playable extension (utils/formats.h), in any case ("a.MP3").
bool IsPlayableName(const std::string& name);

// Natural order: runs of digits compare by their value ("track2" before
// "track10"), letters without regard to case; equal names fall back to bytes.
bool NaturalLess(const std::string& a, const std::string& b);

// A file:// URI becomes its decoded path (file:///a%20b and file://localhost/a%20b
// give "/a b"); a relative name is joined to workingFolder; an absolute name is
// kept ("." and ".." resolved by name). Other URIs (http://...), file:// URIs of another
// host and those holding %00 are kept as they are and cannot be loaded.
std::string PathFromArgument(const std::string& argument, const std::string& workingFolder);

// The process's working folder; empty when it cannot be read (it was removed).
std::string WorkingFolder();

struct FolderListing {
    std::vector<std::string> Paths;  // full paths, natural order, at most the limit
    size_t Found = 0;                // playable files seen
    bool EntriesCut = false;         // the folder had more entries than were looked at
};

// The playable regular files directly inside folder (subfolders are not entered).
FolderListing ListFolder(const std::string& folder, size_t trackLimit = FolderTrackLimit,
                         size_t entryLimit = FolderEntryLimit);

struct QueueNames {
    std::vector<std::string> Paths;     // what to play, in order
    std::vector<std::string> Unusable;  // names that are neither a file nor a folder
    std::vector<std::string> Notes;     // lines for standard error (cut folders)
};

// Each name given: a regular file is taken, a folder gives its listing, anything
// else (missing, a FIFO, a device, a non-file URI, an empty name) is unusable. Relative names are
// taken from workingFolder.
QueueNames ExpandNames(const std::vector<std::string>& names, const std::string& workingFolder);

// True when path names a regular file now (a FIFO or device is not one).
bool IsRegularFile(const std::string& path);
