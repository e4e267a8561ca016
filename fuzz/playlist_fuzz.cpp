// Any bytes as an M3U or PLS playlist (the first byte chooses which): reading never fails
// badly, every entry is a URI or an absolute path, the current entry is one of them or
// none, and the local entries written as a queue read back the same, whatever their bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "utils/playlist.h"

namespace {

void Fail(const char* why, const std::string& detail) {
    std::fprintf(stderr, "%s: '%s'\n", why, detail.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const PlaylistFormat format = data[0] % 2 ? PlaylistFormat::Pls : PlaylistFormat::M3u;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const Playlist playlist = ReadPlaylist(text, format, "/lists");
    if (playlist.Current > playlist.Entries.size()) Fail("current past the end", text);
    std::vector<std::string> local;
    for (const PlaylistEntry& entry : playlist.Entries) {
        if (entry.Path.empty()) Fail("an empty entry", text);
        if (entry.Remote) continue;
        if (entry.Path[0] != '/') Fail("a relative path", entry.Path);
        local.push_back(entry.Path);
    }
    const size_t current = local.empty() ? 0 : data[0] % local.size();
    const Playlist back = ReadPlaylist(QueueAsM3u8(local, current), PlaylistFormat::M3u, "/");
    if (back.Entries.size() != local.size()) Fail("the queue read back another size", text);
    for (size_t i = 0; i < local.size(); ++i)
        if (back.Entries[i].Path != local[i] || back.Entries[i].Remote)
            Fail("the queue read back another path", local[i]);
    if (!local.empty() && back.Current != current) Fail("the queue lost its current track", text);
    return 0;
}
