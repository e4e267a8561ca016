// The FreeType library and the faces loaded from font files, kept for the life of
// the program so that rebuilding a font does not open and parse its file again.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>

namespace fonts {

// The face in the file, loaded on first use; nullptr (with the reason on standard
// error) when FreeType cannot open it. The face stays owned by the cache.
FT_Face LoadFace(const std::string& path, int index);

}  // namespace fonts
