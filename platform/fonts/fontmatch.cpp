/*
 * Turns a face name and weight into a font file by asking fontconfig for its nearest match, and
 * remembers each successful answer. MatchFont checks its cache, then runs Match, and runs it a
 * second time for "monospace" when a name known to be fixed-pitch came back proportional.
 */
#include "platform/fonts/fontmatch.h"

#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <map>
#include <memory>
#include <utility>

namespace fonts {

namespace {

struct PatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

// Faces that text layout expects to be fixed-pitch: right-aligned numbers are placed
// by character count, so a proportional stand-in would misplace them.
bool IsFixedPitchName(const std::string& name) {
    return name == "Lucida Console" || name == "Courier New" || name == "Courier" ||
           name == "Consolas";
}

bool Match(const std::string& family, int32_t weight, FontFile& out) {
    Pattern pattern(FcPatternCreate());
    if (!pattern) return false;
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // Fontconfig has its own weight scale, so the OpenType value is converted: 400 becomes 80
    // (regular) and 700 becomes 200 (bold).
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(pattern.get(), FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    if (!FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern)) return false;
    // FcFontMatch expects a pattern that has been through both substitutions, the configuration's
    // rules first and then the defaults for whatever is still unset.
    FcDefaultSubstitute(pattern.get());

    FcResult result = FcResultNoMatch;
    Pattern match(FcFontMatch(nullptr, pattern.get(), &result));
    if (!match) return false;
    FcChar8* file = nullptr;
    if (FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch) return false;
    // The string belongs to the match pattern, so it is copied before the pattern is destroyed on
    // return.
    out.Path = reinterpret_cast<const char*>(file);
    int index = 0;
    out.Index = FcPatternGetInteger(match.get(), FC_INDEX, 0, &index) == FcResultMatch ? index : 0;
    FcChar8* matchedFamily = nullptr;
    out.Family = FcPatternGetString(match.get(), FC_FAMILY, 0, &matchedFamily) == FcResultMatch
                     ? reinterpret_cast<const char*>(matchedFamily)
                     : "";
    // Stays proportional when the font states no spacing, because the lookup below then leaves the
    // variable alone.
    int spacing = FC_PROPORTIONAL;
    FcPatternGetInteger(match.get(), FC_SPACING, 0, &spacing);
    out.FixedPitch = spacing == FC_MONO;
    return true;
}

}  // namespace

bool MatchFont(const std::string& faceName, int32_t weight, FontFile& out) {
    // Matching walks the whole font list, so each answer is kept for the next rebuild.
    static std::map<std::pair<std::string, int32_t>, FontFile> cache;
    auto key = std::make_pair(faceName, weight);
    if (auto found = cache.find(key); found != cache.end()) {
        out = found->second;
        return true;
    }
    FontFile file;
    bool found = Match(faceName, weight, file);
    if (found && IsFixedPitchName(faceName) && !file.FixedPitch) {
        FontFile mono;
        // If the second match fails or is not fixed-pitch either, the first answer stands.
        if (Match("monospace", weight, mono) && mono.FixedPitch) file = mono;
    }
    if (!found) {
        std::fprintf(stderr, "veltra: no font file found for \"%s\"\n", faceName.c_str());
        return false;
    }
    // Stored under the requested name, not the matched family, so a substituted face is also found
    // directly next time.
    cache.emplace(key, file);
    out = file;
    return true;
}

}  // namespace fonts
