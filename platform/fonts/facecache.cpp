/*
 * Opens font files through FreeType and hands out one shared face per pair of path and index.
 * LoadFace looks in a cache created on first use and calls FT_New_Face only on a miss, so callers
 * asking for the same pair hold the same pointer, and a size set by one is seen by the others.
 */
#include "platform/fonts/facecache.h"

#include <cstdio>
#include <map>
#include <memory>
#include <utility>

namespace fonts {

namespace {

class Library {
public:
    Library() {
        if (FT_Init_FreeType(&Handle) != 0) {
            std::fprintf(stderr, "veltra: FreeType could not be initialised\n");
            // A null handle marks the library as unusable: LoadFace then returns nullptr at once,
            // and the destructor has nothing to release.
            Handle = nullptr;
        }
    }
    ~Library() {
        if (Handle) FT_Done_FreeType(Handle);
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    FT_Library Handle = nullptr;
};

struct FaceDeleter {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using Face = std::unique_ptr<FT_FaceRec_, FaceDeleter>;

// Faces are declared after the library so that they are released before it.
struct Cache {
    Library Lib;
    std::map<std::pair<std::string, int>, Face> Faces;
};

Cache& TheCache() {
    static Cache cache;
    return cache;
}

}  // namespace

FT_Face LoadFace(const std::string& path, int index) {
    Cache& cache = TheCache();
    if (!cache.Lib.Handle) return nullptr;
    auto key = std::make_pair(path, index);
    if (auto found = cache.Faces.find(key); found != cache.Faces.end()) return found->second.get();
    FT_Face face = nullptr;
    if (FT_New_Face(cache.Lib.Handle, path.c_str(), index, &face) != 0) {
        std::fprintf(stderr, "veltra: FreeType cannot open the font %s\n", path.c_str());
        // Failures are not stored, so a later request tries the file again.
        return nullptr;
    }
    cache.Faces.emplace(key, Face(face));
    return face;
}

}  // namespace fonts
