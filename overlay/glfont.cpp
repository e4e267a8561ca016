#include "overlay/glfont.h"

#include <GL/gl.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <map>
#include <unordered_map>

namespace {

constexpr int32_t MinimumSize = 6;
constexpr const char* FixedPitchFace = "Lucida Console";
constexpr const char* Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr int32_t AlphabetLength = 52;
constexpr uint32_t GlyphCount = 255;  // codes 0 to 254; 255 has no glyph
// Composed texts kept per font; the frame rate and the clocks bring a new text every
// second, so the oldest are let go now and then.
constexpr size_t MaxComposedTexts = 64;

bool GlyphByGlyph = false;  // see SetGlyphByGlyphText

// A font's glyphs, kept from its building, and the texts composed from them.
struct TFontText {
    HDC DC = 0;  // the device context whose rendering context holds the lists
    std::vector<fonts::GlyphBitmap> Glyphs;
    std::unordered_map<std::string, TTextBitmap> Texts;
};

std::map<uint32_t, TFontText>& FontTexts() {
    static std::map<uint32_t, TFontText> fonts;  // by list base
    return fonts;
}

// Fonts of a window that is gone died with its rendering context.
void ForgetFontsOfOtherContexts() {
    std::map<uint32_t, TFontText>& fonts = FontTexts();
    for (auto it = fonts.begin(); it != fonts.end();)
        it = it->second.DC != DeviceContext ? fonts.erase(it) : std::next(it);
}

// The text composed for the font at listBase, composing it the first time; nullptr
// when the font's glyphs are not known here.
const TTextBitmap* ComposedText(uint32_t listBase, const std::string& text) {
    auto font = FontTexts().find(listBase);
    if (font == FontTexts().end() || font->second.DC != DeviceContext) return nullptr;
    std::unordered_map<std::string, TTextBitmap>& texts = font->second.Texts;
    auto found = texts.find(text);
    if (found != texts.end()) return &found->second;
    if (texts.size() >= MaxComposedTexts) texts.clear();
    return &texts.emplace(text, ComposeText(font->second.Glyphs, text)).first->second;
}

bool BitAt(const std::vector<uint8_t>& bits, size_t rowBytes, int32_t x, int32_t y) {
    return (bits[static_cast<size_t>(y) * rowBytes + static_cast<size_t>(x / 8)] &
            (0x80 >> (x % 8))) != 0;
}

}  // namespace

int32_t MulDiv(int32_t number, int32_t numerator, int32_t denominator) {
    if (denominator == 0) return -1;
    int64_t product = static_cast<int64_t>(number) * numerator;
    int64_t half = std::llabs(denominator) / 2;
    bool negative = (product < 0) != (denominator < 0);
    int64_t quotient = (std::llabs(product) + half) / std::llabs(denominator);
    return static_cast<int32_t>(negative ? -quotient : quotient);
}

bool CreateGLFont(TGLFont& font, int32_t size, const std::string& faceName, bool bold) {
    if (size < MinimumSize) size = MinimumSize;
    font.ListBase = glGenLists(256);
    FontTexts().erase(font.ListBase);  // a deleted font's names can come back
    // A negative height asks for the character height without internal leading.
    const int32_t height = -MulDiv(size, fonts::LogPixelsY, 72);
    auto built = fonts::Font::Create(height, bold ? fonts::FwBold : fonts::FwNormal, faceName);
    if (!built) return false;

    const fonts::TextMetrics& metrics = built->Metrics();
    font.CharWidth = metrics.AveCharWidth + 1;
    // Proportional faces are laid out by the mean width of the Latin letters.
    if (faceName != FixedPitchFace) font.CharWidth = built->TextWidth(Alphabet) / AlphabetLength;
    font.CharHeight = metrics.Height;
    if (font.ListBase == 0) return false;
    TFontText kept;
    kept.DC = DeviceContext;
    const bool rendered = built->RenderGlyphs(0, GlyphCount, kept.Glyphs);
    fonts::CompileBitmapLists(kept.Glyphs, font.ListBase);
    ForgetFontsOfOtherContexts();
    FontTexts()[font.ListBase] = std::move(kept);
    return rendered;
}

void ForgetGLFont(uint32_t listBase, HDC dc) {
    auto font = FontTexts().find(listBase);
    if (font != FontTexts().end() && font->second.DC == dc) FontTexts().erase(font);
}

TTextBitmap ComposeText(const std::vector<fonts::GlyphBitmap>& glyphs, const std::string& text) {
    TTextBitmap composed;
    int32_t left = INT32_MAX, right = INT32_MIN, bottom = INT32_MAX, top = INT32_MIN;
    int32_t pen = 0;
    for (char c : text) {
        const auto code = static_cast<uint8_t>(c);
        if (code >= glyphs.size()) continue;
        const fonts::GlyphBitmap& glyph = glyphs[code];
        if (!glyph.Bits.empty()) {
            left = std::min(left, pen - glyph.XOrig);
            right = std::max(right, pen - glyph.XOrig + glyph.Width);
            bottom = std::min(bottom, -glyph.YOrig);
            top = std::max(top, -glyph.YOrig + glyph.Rows);
        }
        pen += glyph.Advance;
    }
    composed.Advance = pen;
    if (left > right) return composed;  // only blanks: nothing to draw, the advance alone

    composed.Width = right - left;
    composed.Rows = top - bottom;
    composed.XOrig = -left;
    composed.YOrig = -bottom;
    const size_t rowBytes = (static_cast<size_t>(composed.Width) + 7) / 8;
    composed.Bits.assign(rowBytes * static_cast<size_t>(composed.Rows), 0);
    pen = 0;
    for (char c : text) {
        const auto code = static_cast<uint8_t>(c);
        if (code >= glyphs.size()) continue;
        const fonts::GlyphBitmap& glyph = glyphs[code];
        const size_t glyphRowBytes = (static_cast<size_t>(glyph.Width) + 7) / 8;
        const int32_t x0 = pen - glyph.XOrig - left;
        const int32_t y0 = -glyph.YOrig - bottom;
        for (int32_t y = 0; y < glyph.Rows && !glyph.Bits.empty(); ++y) {
            for (int32_t x = 0; x < glyph.Width; ++x) {
                if (!BitAt(glyph.Bits, glyphRowBytes, x, y)) continue;
                const int32_t cx = x0 + x;
                uint8_t& byte =
                    composed
                        .Bits[static_cast<size_t>(y0 + y) * rowBytes + static_cast<size_t>(cx / 8)];
                const auto bit = static_cast<uint8_t>(0x80 >> (cx % 8));
                composed.Overlapping = composed.Overlapping || (byte & bit) != 0;
                byte |= bit;
            }
        }
        pen += glyph.Advance;
    }
    return composed;
}

void PrintText(uint32_t listBase, const std::string& text) {
    if (text.empty()) return;
    const TTextBitmap* composed = GlyphByGlyph ? nullptr : ComposedText(listBase, text);
    if (!composed || composed->Overlapping) {
        PrintTextGlyphByGlyph(listBase, text);
        return;
    }
    fonts::PushBitmapUnpacking();
    glBitmap(composed->Width, composed->Rows, static_cast<GLfloat>(composed->XOrig),
             static_cast<GLfloat>(composed->YOrig), static_cast<GLfloat>(composed->Advance), 0.0f,
             composed->Bits.empty() ? nullptr : composed->Bits.data());
    glPopClientAttrib();
}

void SetGlyphByGlyphText(bool on) { GlyphByGlyph = on; }

void PrintTextGlyphByGlyph(uint32_t listBase, const std::string& text) {
    if (text.empty()) return;
    glPushAttrib(GL_LIST_BIT);
    glListBase(listBase);
    glCallLists(static_cast<GLsizei>(text.size()), GL_UNSIGNED_BYTE, text.data());
    glPopAttrib();
}

void Begin2D() {
    // Blending and the texture binding are saved too, so an overlay leaves the
    // scene's state exactly as it found it.
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT | GL_TEXTURE_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, ScreenWidth, ScreenHeight, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

void End2D() {
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
}

int32_t TextAdvance(uint32_t listBase, const std::string& text) {
    auto font = FontTexts().find(listBase);
    if (font == FontTexts().end()) return 0;
    const std::vector<fonts::GlyphBitmap>& glyphs = font->second.Glyphs;
    int32_t advance = 0;
    for (unsigned char c : text)
        if (c < glyphs.size()) advance += glyphs[c].Advance;
    return advance;
}

int32_t DefaultFontTextWidth(const std::string& text) {
    const fonts::Font* font = fonts::DefaultFont();
    return font ? font->TextWidth(text) : 0;
}
