// A font built from a face name, a height and a weight, as the GDI builds one: its
// text metrics, the extent of a text, and glyph bitmaps in OpenGL display lists.
// Text is 8-bit Windows-1252; each byte is one character.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct FT_FaceRec_;

namespace fonts {

constexpr int32_t LogPixelsY = 96;  // the screen's pixels per logical inch
constexpr int32_t FwNormal = 400;
constexpr int32_t FwBold = 700;

struct TextMetrics {
    int32_t Height = 0;  // the character cell: Ascent + Descent
    int32_t Ascent = 0;
    int32_t Descent = 0;
    int32_t InternalLeading = 0;  // the cell height less the character (em) height
    int32_t AveCharWidth = 0;
};

// One glyph as glBitmap draws it: Width x Rows bits, the bottom row first, each row
// packed to whole bytes with the leftmost pixel in the top bit; the bitmap's
// lower-left corner lies XOrig to the left of and YOrig below the raster position,
// which then moves Advance pixels to the right.
struct GlyphBitmap {
    int32_t Width = 0;
    int32_t Rows = 0;
    int32_t XOrig = 0;
    int32_t YOrig = 0;
    int32_t Advance = 0;
    std::vector<uint8_t> Bits;
};

class Font {
public:
    // Height below 0 is the character height without internal leading (the em
    // size), above 0 the cell height, 0 a cell of 16 pixels. Weight 600 and up
    // asks for a bold face. nullptr (with the reason on standard error) when no
    // usable face is installed.
    static std::unique_ptr<Font> Create(int32_t height, int32_t weight,
                                        const std::string& faceName);

    const TextMetrics& Metrics() const { return Metrics_; }
    // Pixels the raster position moves for the character.
    int32_t Advance(uint8_t code) const { return Advances[code]; }
    // Sum of the characters' advances: the width the text takes when drawn.
    int32_t TextWidth(std::string_view text) const;
    const std::string& Family() const { return Family_; }
    bool FixedPitch() const { return FixedPitch_; }
    // The em size in pixels the glyphs are rendered at.
    int32_t PixelsPerEm() const { return Ppem; }

    // The 1-bit glyphs of characters first to first + count - 1, each drawn with
    // glBitmap and moving the raster position by its own advance (CompileBitmapLists);
    // a glyph that cannot be rendered is blank and still advances.
    // False when any could not be rendered.
    bool RenderGlyphs(uint32_t first, uint32_t count, std::vector<GlyphBitmap>& glyphs) const;

private:
    Font() = default;
    bool SelectSize() const;

    FT_FaceRec_* Face = nullptr;  // owned by the face cache, shared by fonts of that file
    int32_t Ppem = 0;
    TextMetrics Metrics_;
    int32_t Advances[256] = {};
    std::string Family_;
    bool FixedPitch_ = false;
};

// Saves the pixel-store state (glPopClientAttrib puts it back) and sets what glBitmap
// needs to read rows laid out as GlyphBitmap's.
void PushBitmapUnpacking();

// Compiles list listBase + i to draw glyphs[i] with glBitmap; needs a current
// OpenGL context and lists reserved by the caller.
void CompileBitmapLists(const std::vector<GlyphBitmap>& glyphs, uint32_t listBase);

// The font a device context starts with, which text measured without a font of
// its own uses: the installed bold sans face whose metrics come nearest the Windows
// system font's (a 16-pixel cell, 7 pixels average width). nullptr when none exists.
const Font* DefaultFont();

}  // namespace fonts
