// The picture a desktop shows for a track (MPRIS mpris:artUrl), as a local file: the
// cover embedded in the track, written once into the user's cache, or else a cover.*
// or folder.* picture beside the track.
#pragma once

#include <string>

namespace bus {

// The file of the track's cover: the embedded picture (its bytes and MIME type, as the
// tags give them) in the covers folder of the user's cache (CacheHome()/veltra/covers),
// else the one beside the track; empty when there is neither.
std::string CoverArtPath(const std::string& trackPath, const std::string& coverData,
                         const std::string& coverMime);

// The embedded picture as <SHA-256 of its bytes>.<extension> in coversFolder, made
// (mode 0700, with its missing parents) when missing. The file is written once, by a
// temporary file renamed into place, readable by the user alone; later calls for the
// same bytes find it; the extension is the MIME type's (JPEG, PNG, GIF, WebP or BMP).
// Empty for another type, no bytes, or a folder that cannot be written.
std::string CachedCover(const std::string& coverData, const std::string& coverMime,
                        const std::string& coversFolder);

// A picture named cover or folder (in any case, "cover" first) with a picture's
// extension (jpg, jpeg, png, gif, webp, bmp) in the track's folder; empty when none.
std::string CoverBeside(const std::string& trackPath);

}  // namespace bus
