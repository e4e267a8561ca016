#include "shell/medianames.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <string_view>
#include <system_error>

#include "platform/profile/profile.h"
#include "utils/formats.h"
#include "utils/playlist.h"
#include "utils/text.h"

namespace fs = std::filesystem;

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Compares the digit runs starting at a[i] and b[j]; moves i and j past them.
int CompareNumbers(std::string_view a, size_t& i, std::string_view b, size_t& j) {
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
               " playable files are queued (the folder and its subfolders have more than " +
               std::to_string(FolderEntryLimit) + " entries)";
    return folder + ": only the first " + taken + " of its " + std::to_string(listing.Found) +
           " playable files are queued";
}

// A tree of folders deeper than this is no music library.
constexpr int MaxFolderDepth = 64;

struct FolderWalk {
    FolderListing& Listing;
    size_t EntryLimit;
    size_t Looked = 0;
    std::set<fs::path> Visited;  // canonical paths: a link back up is not walked again
};

bool IsHidden(const fs::path& path) {
    const std::string name = path.filename().string();
    return !name.empty() && name[0] == '.';
}

// Adds the playable files of folder and, after them, of its subfolders (not hidden
// ones, and none twice however links lead to it).
void Walk(const fs::path& folder, FolderWalk& walk, int depth) {
    std::error_code error;
    const fs::path canonical = fs::canonical(folder, error);
    if (error || !walk.Visited.insert(canonical).second) return;
    fs::directory_iterator entries(folder, fs::directory_options::skip_permission_denied, error);
    std::vector<fs::path> subfolders;
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        if (walk.Looked == walk.EntryLimit) {
            walk.Listing.EntriesCut = true;
            return;
        }
        ++walk.Looked;
        const fs::directory_entry& entry = *entries;
        std::error_code statError;
        if (entry.is_directory(statError)) {  // follows links, as for files
            if (!IsHidden(entry.path())) subfolders.push_back(entry.path());
            continue;
        }
        if (!IsPlayableName(entry.path().filename().string())) continue;
        if (!entry.is_regular_file(statError)) continue;  // FIFOs and devices are not files
        walk.Listing.Paths.push_back(entry.path().string());
    }
    if (depth >= MaxFolderDepth) return;
    std::sort(subfolders.begin(), subfolders.end());
    for (const fs::path& subfolder : subfolders) {
        Walk(subfolder, walk, depth + 1);
        if (walk.Listing.EntriesCut) return;
    }
}

}  // namespace

bool NaturalPathLess(const std::string& a, const std::string& b) {
    // Part by part, as views into the two texts: a sort of a whole library makes hundreds
    // of thousands of these comparisons. Empty parts ("a//b") are passed over, as
    // std::filesystem does.
    size_t i = 0, j = 0;
    for (;;) {
        while (i < a.size() && a[i] == '/') ++i;
        while (j < b.size() && b[j] == '/') ++j;
        if (i == a.size() || j == b.size()) return i == a.size() && j != b.size();
        const size_t endA = std::min(a.find('/', i), a.size());
        const size_t endB = std::min(b.find('/', j), b.size());
        const std::string_view x(a.data() + i, endA - i), y(b.data() + j, endB - j);
        if (x != y) return NaturalLess(x, y);
        i = endA;
        j = endB;
    }
}

bool IsPlayableName(const std::string& name) { return IsPlayableExtension(ExtensionOf(name)); }

bool NaturalLess(std::string_view a, std::string_view b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            const int order = CompareNumbers(a, i, b, j);
            if (order != 0) return order < 0;
            continue;
        }
        const char ca = AsciiLower(a[i]), cb = AsciiLower(b[j]);
        if (ca != cb) return static_cast<unsigned char>(ca) < static_cast<unsigned char>(cb);
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size()) return j < b.size();  // the shorter comes first
    return a < b;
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
    FolderWalk walk{listing, entryLimit, 0, {}};
    Walk(fs::path(folder), walk, 0);
    std::sort(listing.Paths.begin(), listing.Paths.end(), NaturalPathLess);
    listing.Found = listing.Paths.size();
    if (listing.Paths.size() > trackLimit) listing.Paths.resize(trackLimit);
    return listing;
}

namespace {

// The names' expansion, with the playlists met on the way.
class TExpansion {
public:
    explicit TExpansion(QueueNames& queue) : queue_(queue) {}

    // A name given by the user: what cannot be used is unusable. An empty name would
    // stand for the working folder, and a name holding a NUL for a file of a shorter
    // name: neither names what it says.
    void AddName(const std::string& name, const std::string& workingFolder) {
        if (name.empty() || name.find('\0') != std::string::npos ||
            !AddPath(PathFromArgument(name, workingFolder)))
            queue_.Unusable.push_back(name);
    }

private:
    // A file, a folder or a playlist; false for anything else.
    bool AddPath(const std::string& path) {
        if (path.find('\0') != std::string::npos) return false;
        std::error_code error;
        const fs::file_status status = fs::status(path, error);
        if (fs::is_regular_file(status)) {
            if (PlaylistFormatOf(path) != PlaylistFormat::None) return AddPlaylist(path);
            queue_.Paths.push_back(path);
        } else if (fs::is_directory(status)) {
            FolderListing listing = ListFolder(path);
            if (listing.EntriesCut || listing.Paths.size() < listing.Found)
                queue_.Notes.push_back(CutNote(path, listing));
            queue_.Paths.insert(queue_.Paths.end(), listing.Paths.begin(), listing.Paths.end());
        } else {
            return false;
        }
        return true;
    }

    // The playlist's entries, each as a name would be; streams and entries that are not
    // there are left out with a note each. A playlist already read (one that names
    // itself, or a loop of them) is not read again.
    bool AddPlaylist(const std::string& path) {
        std::error_code error;
        const fs::path canonical = fs::weakly_canonical(path, error);
        if (!read_.insert(error ? path : canonical.string()).second) {
            queue_.Notes.push_back(path + ": a playlist already read, not read again");
            return true;
        }
        const std::optional<std::string> text = profile::ReadFile(path);
        if (!text) return false;
        const std::string folder = fs::path(path).parent_path().string();
        const Playlist playlist = ReadPlaylist(*text, PlaylistFormatOf(path), folder);
        size_t taken = 0;
        for (const PlaylistEntry& entry : playlist.Entries) {
            if (taken == PlaylistEntryLimit) {
                queue_.Notes.push_back(path + ": only its first " +
                                       std::to_string(PlaylistEntryLimit) + " entries are read");
                break;
            }
            ++taken;
            if (entry.Remote)
                queue_.Notes.push_back(entry.Path + ": not a file here (in " + path + "), skipped");
            else if (!AddPath(entry.Path))
                queue_.Notes.push_back(entry.Path + ": not there (in " + path + "), skipped");
        }
        return true;
    }

    QueueNames& queue_;
    std::set<std::string> read_;  // the playlists read, by their canonical paths
};

}  // namespace

QueueNames ExpandNames(const std::vector<std::string>& names, const std::string& workingFolder) {
    QueueNames queue;
    TExpansion expansion(queue);
    for (const std::string& name : names) expansion.AddName(name, workingFolder);
    return queue;
}
