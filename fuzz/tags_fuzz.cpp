// Any bytes under any of the player's extensions, read for their tags as the desktop
// control reads them, and any bytes as tag text: never a crash, a hang or a leak,
// always text that is valid UTF-8 (converting it again changes nothing), and a cover
// only with the MIME type its bytes bear out.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/bass/tags.h"

namespace {

// The order of the loading fuzzer, so its corpus serves here too.
const char* const Extensions[] = {".mo3", ".xm",  ".mod", ".s3m", ".it",  ".mtm", ".umx",
                                  ".mp3", ".mp2", ".mp1", ".ogg", ".wav", ".aif"};

std::string Folder() {
    static std::string folder = [] {
        char pattern[] = "/tmp/veltra-fuzz-tags-XXXXXX";
        return std::string(mkdtemp(pattern));
    }();
    return folder;
}

void RequireUtf8(const std::string& text) {
    if (bass::TagTextAsUtf8(text) != text) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    RequireUtf8(bass::TagTextAsUtf8(bytes));

    const std::string path = Folder() + "/music" + Extensions[data[0] % 13];
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    const bass::TrackTags tags = bass::ReadTrackTags(path);
    for (const std::string* text : {&tags.Title, &tags.Artist, &tags.Album, &tags.AlbumArtist}) {
        RequireUtf8(*text);
    }
    if (tags.CoverMime != bass::PictureMime(tags.CoverData)) abort();
    return 0;
}
