/*
 * Answers questions about file types from two constant tables, Rows for audio and PlaylistRows for
 * playlists. The helpers take the rows as a span, so the same code searches, lists and titles both
 * tables. The order of rows and groups is visible outside: it sets the order of the filter's
 * patterns and entries and of the MIME list. The tables live as long as the program, so the spans
 * handed out stay valid.
 */
#include "utils/formats.h"

#include <algorithm>

#include "utils/text.h"

namespace {

constexpr const char* Aiff = "AIFF";
constexpr const char* Modules = "Modules";
constexpr const char* OggVorbis = "Ogg Vorbis";
constexpr const char* Mpeg = "MPEG";
constexpr const char* Wave = "WAVE";
// The formats a library holds today beyond the original thirteen extensions.
constexpr const char* Other = "Other formats";

// OpenDialogFilter writes one entry per name here, in this order. A row whose group is not listed
// would show only under "Playable files".
constexpr auto Groups = std::to_array<const char*>({Aiff, Modules, OggVorbis, Mpeg, Wave, Other});

// Extensions must be lower case, because HasExtension lowers only the text it is asked about. A
// row with a single MIME type leaves the second slot nullptr, which AddMimeTypes skips.
constexpr auto Rows = std::to_array<TFormat>({
    {"mo3", {"audio/x-mo3"}, Modules},
    {"xm", {"audio/x-xm"}, Modules},
    {"mod", {"audio/x-mod"}, Modules},
    {"s3m", {"audio/x-s3m"}, Modules},
    {"it", {"audio/x-it"}, Modules},
    {"mtm", {"audio/x-mod"}, Modules},
    {"umx", {"audio/x-mod"}, Modules},
    {"mp3", {"audio/mpeg"}, Mpeg},
    {"mp2", {"audio/mp2"}, Mpeg},
    {"mp1", {"audio/mpeg"}, Mpeg},
    {"ogg", {"audio/ogg", "audio/x-vorbis+ogg"}, OggVorbis},
    {"wav", {"audio/x-wav"}, Wave},
    {"aif", {"audio/x-aiff"}, Aiff},
    {"flac", {"audio/flac"}, Other},
    {"opus", {"audio/x-opus+ogg"}, Other},
    {"oga", {"audio/ogg", "audio/x-flac+ogg"}, Other},
    {"m4a", {"audio/mp4"}, Other},
    {"m4b", {"audio/x-m4b"}, Other},
    {"mp4", {"audio/mp4"}, Other},
    {"aac", {"audio/aac"}, Other},
    {"wma", {"audio/x-ms-wma"}, Other},
    {"ape", {"audio/x-ape"}, Other},
    {"wv", {"audio/x-wavpack"}, Other},
    {"mka", {"audio/x-matroska"}, Other},
    {"webm", {"audio/webm"}, Other},
    {"aiff", {"audio/x-aiff"}, Other},
    {"aifc", {"audio/x-aifc"}, Other},
});

constexpr auto PlaylistRows = std::to_array<TFormat>({
    {"m3u", {"audio/x-mpegurl"}, PlaylistGroup},
    {"m3u8", {"application/vnd.apple.mpegurl", "audio/x-mpegurl"}, PlaylistGroup},
    {"pls", {"audio/x-scpls"}, PlaylistGroup},
});

// "*.a;*.b" of the rows in a group, or of every row when group is nullptr.
std::string Patterns(std::span<const TFormat> rows, const char* group) {
    std::string patterns;
    for (const TFormat& format : rows) {
        // The string_view makes this compare the text; two bare pointers would compare addresses.
        if (group && std::string_view(format.Group) != group) continue;
        if (!patterns.empty()) patterns += ';';
        patterns += std::string("*.") + format.Extension;
    }
    return patterns;
}

// "MPEG - mp3/mp2/mp1".
std::string GroupTitle(std::span<const TFormat> rows, const char* group) {
    std::string title = std::string(group) + " - ";
    bool first = true;
    for (const TFormat& format : rows) {
        if (std::string_view(format.Group) != group) continue;
        if (!first) title += '/';
        title += format.Extension;
        first = false;
    }
    return title;
}

}  // namespace

std::span<const TFormat> Formats() { return Rows; }

std::span<const char* const> FormatGroups() { return Groups; }

std::span<const TFormat> PlaylistFormats() { return PlaylistRows; }

namespace {

// The extension comes without its dot: "MP3" matches, ".mp3" and an empty text do not.
bool HasExtension(std::span<const TFormat> rows, std::string_view extension) {
    const std::string lower = AsciiLower(extension);
    return std::any_of(rows.begin(), rows.end(),
                       [&](const TFormat& format) { return lower == format.Extension; });
}

// Appends only types not yet in the list, so several calls can share one list. mod, mtm and umx
// all name "audio/x-mod", which is added once, at mod's place.
void AddMimeTypes(std::span<const TFormat> rows, std::vector<std::string>& types) {
    for (const TFormat& format : rows)
        for (const char* type : format.MimeTypes)
            if (type && std::find(types.begin(), types.end(), type) == types.end())
                types.emplace_back(type);
}

}  // namespace

bool IsPlayableExtension(std::string_view extension) { return HasExtension(Rows, extension); }

bool IsPlaylistExtension(std::string_view extension) {
    return HasExtension(PlaylistRows, extension);
}

std::vector<std::string> PlayableMimeTypes() {
    std::vector<std::string> types;
    // The same list goes through both calls, which drops duplicates across the tables as well; the
    // audio types must go first to lead the result.
    AddMimeTypes(Rows, types);
    AddMimeTypes(PlaylistRows, types);
    return types;
}

std::string OpenDialogFilter() {
    // The filter is a chain of title and pattern pairs split by '|'. Every entry added before the
    // last ends with one, so the pieces can simply be joined.
    std::string filter = "Playable files|" + Patterns(Rows, nullptr) + "|";
    for (const char* group : Groups)
        filter += GroupTitle(Rows, group) + "|" + Patterns(Rows, group) + "|";
    // Passing nullptr takes every row, which is right here because all playlist rows share one
    // group.
    filter += GroupTitle(PlaylistRows, PlaylistGroup) + "|" + Patterns(PlaylistRows, nullptr) + "|";
    return filter + "All files|*.*";
}
