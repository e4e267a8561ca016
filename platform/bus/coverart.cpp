/*
 * Finds or makes one local picture file for a track. CoverArtPath first passes the embedded bytes
 * to CachedCover, which keeps them in a folder under a name made from their hash, and turns to
 * CoverBeside, a scan of the track's own folder, when that yields nothing. An empty path stands
 * for "no picture" throughout, so a cache that cannot be written leads to the folder scan and not
 * to an error. Nothing is remembered between calls but the files in the cache.
 */
#include "platform/bus/coverart.h"

#include <gio/gio.h>

#include <algorithm>
#include <array>
#include <utility>

#include "utils/filename.h"
#include "utils/iniplace.h"
#include "utils/text.h"

namespace bus {
namespace {

// The file extension of a picture's MIME type; empty for a type that names no picture
// we know. The tags give the type the bytes bear out (bass::PictureMime).
std::string PictureExtension(const std::string& mime) {
    const std::string type = AsciiLower(mime);
    const std::pair<const char*, const char*> types[] = {
        {"image/jpeg", "jpg"}, {"image/jpg", "jpg"},   {"image/png", "png"},
        {"image/gif", "gif"},  {"image/webp", "webp"}, {"image/bmp", "bmp"}};
    for (const auto& [name, extension] : types)
        if (type == name) return extension;
    return {};
}

// The rank of a file name as a cover (0 is best); -1 for a name that is none.
int CoverRank(const char* name) {
    // The stem weighs more than the extension: cover.bmp ranks 0 * 6 + 5 = 5 and folder.jpg 1 * 6
    // + 0 = 6, so a cover beats a folder whatever their types.
    const std::array<const char*, 2> stems = {"cover", "folder"};
    const std::array<const char*, 6> extensions = {"jpg", "jpeg", "png", "webp", "gif", "bmp"};
    const std::string stem = StemOf(name), extension = ExtensionOf(name);
    for (size_t s = 0; s < stems.size(); ++s) {
        if (!EqualsNoCase(stem, stems[s])) continue;
        for (size_t e = 0; e < extensions.size(); ++e)
            if (EqualsNoCase(extension, extensions[e]))
                return static_cast<int>(s * extensions.size() + e);
    }
    return -1;
}

}  // namespace

std::string CachedCover(const std::string& coverData, const std::string& coverMime,
                        const std::string& coversFolder) {
    const std::string extension = PictureExtension(coverMime);
    if (coverData.empty() || extension.empty() || coversFolder.empty()) return {};
    gchar* hash = g_compute_checksum_for_data(
        G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(coverData.data()), coverData.size());
    const std::string path = coversFolder + "/" + hash + "." + extension;
    g_free(hash);
    // Named by its bytes: a file of that name holds them already.
    if (g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR)) return path;
    if (g_mkdir_with_parents(coversFolder.c_str(), 0700) != 0) return {};
    GError* error = nullptr;
    // The test above takes a regular file of this name as complete, so the bytes must appear under
    // it all at once, never half written.
    const bool written = g_file_set_contents_full(path.c_str(), coverData.data(),
                                                  static_cast<gssize>(coverData.size()),
                                                  G_FILE_SET_CONTENTS_CONSISTENT, 0600, &error);
    g_clear_error(&error);
    return written ? path : std::string();
}

std::string CoverBeside(const std::string& trackPath) {
    gchar* folder = g_path_get_dirname(trackPath.c_str());
    GDir* dir = g_dir_open(folder, 0, nullptr);
    std::string best;
    int bestRank = -1;
    // A folder that cannot be opened leaves dir null and the loop unentered, which gives the empty
    // result.
    for (const gchar* name = dir ? g_dir_read_name(dir) : nullptr; name;
         name = g_dir_read_name(dir)) {
        const int rank = CoverRank(name);
        // Names that cannot win are passed over before the file test. Of two with equal rank, such
        // as cover.jpg and Cover.JPG, the one read first stays.
        if (rank < 0 || (bestRank >= 0 && rank >= bestRank)) continue;
        gchar* path = g_build_filename(folder, name, nullptr);
        // The rank is taken only with a regular file, so a directory called cover.jpg does not
        // shut out a real folder.png.
        if (g_file_test(path, G_FILE_TEST_IS_REGULAR)) {
            best = path;
            bestRank = rank;
        }
        g_free(path);
    }
    if (dir) g_dir_close(dir);
    g_free(folder);
    return best;
}

std::string CoverArtPath(const std::string& trackPath, const std::string& coverData,
                         const std::string& coverMime) {
    const std::string cache = CacheHome();
    if (!coverData.empty() && !cache.empty()) {
        const std::string cached = CachedCover(coverData, coverMime, cache + "/veltra/covers");
        if (!cached.empty()) return cached;
    }
    return CoverBeside(trackPath);
}

}  // namespace bus
