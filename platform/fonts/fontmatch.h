// Finds the font file for a face name and weight through fontconfig. Windows
// fixed-pitch faces that the system lacks come out as its monospace face.
#pragma once

#include <cstdint>
#include <string>

namespace fonts {

struct FontFile {
    std::string Path;
    int Index = 0;  // face index inside the file
    std::string Family;
    bool FixedPitch = false;
};

// True with the best installed match for the face; false (with the reason on
// standard error) when fontconfig offers no font file at all.
bool MatchFont(const std::string& faceName, int32_t weight, FontFile& out);

}  // namespace fonts
