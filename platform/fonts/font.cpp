#include "platform/fonts/font.h"

#include "platform/fonts/facecache.h"
#include "platform/fonts/fontmatch.h"
#include "utils/cp1252.h"

#include FT_TRUETYPE_TABLES_H
#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace fonts {

namespace {

constexpr int32_t DefaultCellHeight = 16;

// Font units to pixels at the em size, rounded to the nearest pixel.
int32_t Scale(int64_t units, int32_t ppem, int32_t unitsPerEm) {
    return static_cast<int32_t>((units * ppem + unitsPerEm / 2) / unitsPerEm);
}

struct VerticalExtent {
    int32_t Ascent = 0;
    int32_t Descent = 0;
};

// The cell the way Windows measures it: the OS/2 table's clipping ascent and
// descent where the font has them, the horizontal header's otherwise.
VerticalExtent CellUnits(FT_Face face) {
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0)
        return {os2->usWinAscent, os2->usWinDescent};
    return {face->ascender, -face->descender};
}

int32_t AverageWidthUnits(FT_Face face) {
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    return os2 && os2->version != 0xFFFF ? os2->xAvgCharWidth : 0;
}

FT_UInt GlyphIndex(FT_Face face, uint32_t code) {
    return FT_Get_Char_Index(face, Cp1252ToUnicode(static_cast<uint8_t>(code)));
}

// The glyph's 1-bit rows turned bottom row first and packed to whole bytes, the
// layout glBitmap reads with an unpack alignment of 1.
std::vector<uint8_t> BottomUpRows(const FT_Bitmap& bitmap) {
    const size_t rowBytes = (bitmap.width + 7) / 8;
    std::vector<uint8_t> rows(rowBytes * bitmap.rows);
    const int pitch = std::abs(bitmap.pitch);
    for (unsigned y = 0; y < bitmap.rows; ++y) {
        // A positive pitch stores the top row first.
        unsigned source = bitmap.pitch >= 0 ? y : bitmap.rows - 1 - y;
        const uint8_t* from = bitmap.buffer + static_cast<size_t>(source) * pitch;
        std::copy(from, from + rowBytes, rows.begin() + (bitmap.rows - 1 - y) * rowBytes);
    }
    return rows;
}

}  // namespace

std::unique_ptr<Font> Font::Create(int32_t height, int32_t weight, const std::string& faceName) {
    FontFile file;
    if (!MatchFont(faceName, weight, file)) return nullptr;
    FT_Face face = LoadFace(file.Path, file.Index);
    if (!face) return nullptr;
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
        std::fprintf(stderr, "veltra: the font %s is not scalable\n", file.Path.c_str());
        return nullptr;
    }

    std::unique_ptr<Font> font(new Font());
    font->Face = face;
    font->Family_ = file.Family;
    font->FixedPitch_ = file.FixedPitch;

    const int32_t units = face->units_per_EM;
    const VerticalExtent cell = CellUnits(face);
    if (height == 0) height = DefaultCellHeight;
    if (height < 0) {
        font->Ppem = -height;
    } else {
        // A cell height: the em size whose ascent and descent add up to it.
        font->Ppem = Scale(height, units, cell.Ascent + cell.Descent);
    }
    font->Ppem = std::max(font->Ppem, 1);
    if (!font->SelectSize()) return nullptr;

    TextMetrics& metrics = font->Metrics_;
    metrics.Ascent = Scale(cell.Ascent, font->Ppem, units);
    metrics.Descent = Scale(cell.Descent, font->Ppem, units);
    metrics.Height = metrics.Ascent + metrics.Descent;
    metrics.InternalLeading = metrics.Height - font->Ppem;

    for (uint32_t code = 0; code < 256; ++code) {
        if (FT_Load_Glyph(face, GlyphIndex(face, code), FT_LOAD_TARGET_MONO) == 0)
            font->Advances[code] = static_cast<int32_t>((face->glyph->advance.x + 32) >> 6);
    }
    const int32_t averageUnits = AverageWidthUnits(face);
    metrics.AveCharWidth = averageUnits > 0 ? Scale(averageUnits, font->Ppem, units)
                                            : font->Advances[static_cast<unsigned char>('x')];
    return font;
}

bool Font::SelectSize() const {
    // The face is shared by every font made from its file, so each use sets its size.
    return FT_Set_Pixel_Sizes(Face, 0, static_cast<FT_UInt>(Ppem)) == 0;
}

int32_t Font::TextWidth(std::string_view text) const {
    int32_t width = 0;
    for (char c : text) width += Advances[static_cast<uint8_t>(c)];
    return width;
}

bool Font::RenderGlyphs(uint32_t first, uint32_t count, std::vector<GlyphBitmap>& glyphs) const {
    glyphs.assign(count, GlyphBitmap{});
    if (!SelectSize()) return false;
    bool allRendered = true;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t code = first + i;
        GlyphBitmap& glyph = glyphs[i];
        glyph.Advance = code < 256 ? Advances[code] : 0;
        FT_GlyphSlot slot = Face->glyph;
        bool rendered =
            FT_Load_Glyph(Face, GlyphIndex(Face, code), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) == 0;
        if (rendered && slot->bitmap.pixel_mode != FT_PIXEL_MODE_MONO)
            rendered = FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) == 0;
        // Blank glyphs such as the space keep no bits but still move the raster position.
        if (rendered && slot->bitmap.rows > 0 && slot->bitmap.width > 0) {
            glyph.Width = static_cast<int32_t>(slot->bitmap.width);
            glyph.Rows = static_cast<int32_t>(slot->bitmap.rows);
            glyph.XOrig = -slot->bitmap_left;
            glyph.YOrig = glyph.Rows - slot->bitmap_top;
            glyph.Bits = BottomUpRows(slot->bitmap);
        }
        allRendered = allRendered && rendered;
    }
    return allRendered;
}

void PushBitmapUnpacking() {
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
}

void CompileBitmapLists(const std::vector<GlyphBitmap>& glyphs, uint32_t listBase) {
    PushBitmapUnpacking();
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const GlyphBitmap& glyph = glyphs[i];
        glNewList(listBase + static_cast<uint32_t>(i), GL_COMPILE);
        glBitmap(glyph.Width, glyph.Rows, static_cast<GLfloat>(glyph.XOrig),
                 static_cast<GLfloat>(glyph.YOrig), static_cast<GLfloat>(glyph.Advance), 0.0f,
                 glyph.Bits.empty() ? nullptr : glyph.Bits.data());
        glEndList();
    }
    glPopClientAttrib();
}

namespace {

// The Windows system font that a device context starts with: bold, a 16-pixel cell
// and an average character width of 7 pixels at 96 dots per inch.
constexpr int32_t SystemFontAverageWidth = 7;

// Bold sans faces that may stand in for it, the closest in width first.
constexpr const char* SystemFontStandIns[] = {"DejaVu Sans Condensed", "Liberation Sans Narrow",
                                              "Nimbus Sans", "sans-serif"};

// The stand-in whose cell and average width come nearest the system font's, so
// that text measured in it takes the room it takes on Windows.
std::unique_ptr<Font> SystemFontStandIn() {
    std::unique_ptr<Font> best;
    int32_t bestDistance = 0;
    for (const char* face : SystemFontStandIns) {
        std::unique_ptr<Font> font = Font::Create(DefaultCellHeight, FwBold, face);
        if (!font) continue;
        const TextMetrics& m = font->Metrics();
        const int32_t distance = std::abs(m.AveCharWidth - SystemFontAverageWidth) +
                                 std::abs(m.Height - DefaultCellHeight);
        if (!best || distance < bestDistance) {
            best = std::move(font);
            bestDistance = distance;
        }
        if (bestDistance == 0) break;
    }
    return best;
}

}  // namespace

const Font* DefaultFont() {
    static const std::unique_ptr<Font> font = SystemFontStandIn();
    return font.get();
}

}  // namespace fonts
