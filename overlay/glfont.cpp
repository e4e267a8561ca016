#include "overlay/glfont.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <unordered_map>

#include "platform/window/window.h"
#include "shell/frame.h"
#include "utils/muldiv.h"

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

bool BitAt(const std::vector<uint8_t>& bits, size_t rowBytes, int32_t x, int32_t y) {
    return (bits[static_cast<size_t>(y) * rowBytes + static_cast<size_t>(x / 8)] &
            (0x80 >> (x % 8))) != 0;
}

// A composed text and the texture that holds its bits, one texel a bit (alpha 255 where
// a bit is set, 0 elsewhere); 0 until the text is first drawn.
struct TComposedText {
    TTextBitmap Bitmap;
    GLuint Texture = 0;
};

// The texts of one colour of a PrintTexts call, joined.
struct TColourBlock {
    std::array<float, 4> Color{};
    TComposedText Text;
};

// The texts of a PrintTexts call joined by colour; not drawable that way when two of
// them, or two glyphs of one, share a pixel, as the order they are drawn in then shows.
struct TComposedBlock {
    bool Drawable = false;
    std::vector<TColourBlock> Colours;
};

// A font's glyphs, kept from its building, and the texts composed from them.
struct TFontText {
    HDC DC = 0;  // the device context whose rendering context holds the lists
    std::vector<fonts::GlyphBitmap> Glyphs;
    std::unordered_map<std::string, TComposedText> Texts;
    std::unordered_map<std::string, TComposedBlock> Blocks;
};

// Texture names belong to the rendering context: only the current one's are deleted,
// those of a context that is gone died with it.
void DeleteTextTextures(TFontText& font) {
    if (font.DC != DeviceContext) return;
    for (auto& [text, composed] : font.Texts)
        if (composed.Texture != 0) glDeleteTextures(1, &composed.Texture);
    for (auto& [key, block] : font.Blocks)
        for (TColourBlock& colour : block.Colours)
            if (colour.Text.Texture != 0) glDeleteTextures(1, &colour.Text.Texture);
}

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

// The font's composed texts and joined lines let go, with their textures.
void ForgetComposed(TFontText& font) {
    DeleteTextTextures(font);
    font.Texts.clear();
    font.Blocks.clear();
}

void ForgetFont(uint32_t listBase) {
    auto font = FontTexts().find(listBase);
    if (font == FontTexts().end()) return;
    DeleteTextTextures(font->second);
    FontTexts().erase(font);
}

// The text composed for the font at listBase, composing it the first time; nullptr
// when the font's glyphs are not known here.
TComposedText* ComposedText(uint32_t listBase, const std::string& text) {
    auto font = FontTexts().find(listBase);
    if (font == FontTexts().end() || font->second.DC != DeviceContext) return nullptr;
    std::unordered_map<std::string, TComposedText>& texts = font->second.Texts;
    auto found = texts.find(text);
    if (found != texts.end()) return &found->second;
    if (texts.size() >= MaxComposedTexts) ForgetComposed(font->second);
    TComposedText& composed = texts[text];
    composed.Bitmap = ComposeText(font->second.Glyphs, text);
    return &composed;
}

// One byte a bit, rows from the bottom up as in the bitmap.
GLuint MakeTextTexture(const TTextBitmap& bitmap) {
    const size_t rowBytes = (static_cast<size_t>(bitmap.Width) + 7) / 8;
    std::vector<uint8_t> texels(static_cast<size_t>(bitmap.Width) * bitmap.Rows);
    for (int32_t y = 0; y < bitmap.Rows; ++y)
        for (int32_t x = 0; x < bitmap.Width; ++x)
            texels[static_cast<size_t>(y) * bitmap.Width + x] =
                BitAt(bitmap.Bits, rowBytes, x, y) ? 255 : 0;
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    fonts::PushBitmapUnpacking();
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA8, bitmap.Width, bitmap.Rows, 0, GL_ALPHA,
                 GL_UNSIGNED_BYTE, texels.data());
    glPopClientAttrib();
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    return name;
}

// glBitmap puts a bitmap's corner at the raster position less its origin, rounded down
// after a small nudge up, so that a position a hair below a whole pixel counts as it.
constexpr float BitmapEpsilon = 0.0001f;

float BitmapCorner(float raster, int32_t origin) {
    return std::floor(raster + BitmapEpsilon - static_cast<float>(origin));
}

// A state in which a textured quad gives the bitmap's fragments exactly: no texturing,
// alpha test, lighting, fog or face culling of the caller's, and a raster colour that
// the alpha test keeps.
bool QuadDrawsLikeABitmap(const GLfloat rasterColor[4]) {
    return !glIsEnabled(GL_TEXTURE_2D) && !glIsEnabled(GL_ALPHA_TEST) &&
           !glIsEnabled(GL_LIGHTING) && !glIsEnabled(GL_FOG) && !glIsEnabled(GL_CULL_FACE) &&
           rasterColor[3] > 0.0f;
}

// What a text's quad changes of the caller's state, besides the two enable flags that
// are off whenever a quad is drawn.
struct TCallerState {
    GLint MatrixMode = 0, Bound = 0, EnvMode = 0, AlphaFunc = 0;
    GLfloat AlphaRef = 0.0f, Color[4] = {}, TexCoord[4] = {};

    static TCallerState Save() {
        TCallerState saved;
        glGetIntegerv(GL_MATRIX_MODE, &saved.MatrixMode);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &saved.Bound);
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &saved.EnvMode);
        glGetIntegerv(GL_ALPHA_TEST_FUNC, &saved.AlphaFunc);
        glGetFloatv(GL_ALPHA_TEST_REF, &saved.AlphaRef);
        glGetFloatv(GL_CURRENT_COLOR, saved.Color);
        glGetFloatv(GL_CURRENT_TEXTURE_COORDS, saved.TexCoord);
        return saved;
    }
    void Restore() const {
        glAlphaFunc(static_cast<GLenum>(AlphaFunc), AlphaRef);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, EnvMode);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(Bound));
        glColor4fv(Color);
        glTexCoord4fv(TexCoord);
        glMatrixMode(static_cast<GLenum>(MatrixMode));
    }
};

// One unit a pixel in window coordinates, origin bottom-left, over the viewport; the
// caller's matrices are pushed.
void PushWindowProjection(const GLint viewport[4]) {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(viewport[0], viewport[0] + viewport[2], viewport[1], viewport[1] + viewport[3], -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

void PopWindowProjection() {
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
}

// The eye depth that the window projection and the depth range take to windowDepth.
float EyeDepthOf(float windowDepth) {
    GLfloat depthRange[2];
    glGetFloatv(GL_DEPTH_RANGE, depthRange);
    const float span = depthRange[1] - depthRange[0];
    return span != 0.0f ? 1.0f - 2.0f * (windowDepth - depthRange[0]) / span : 0.0f;
}

// Draws the composed text as one quad textured with its bits, where glBitmap would put
// its fragments: the bitmap's corner at the raster position less its origin, rounded
// down as glBitmap rounds it, in the raster colour at the raster depth; the alpha test
// drops the texels of unset bits. False, having drawn nothing, where the quad would not
// give the same pixels.
bool DrawTextQuad(TComposedText& composed) {
    const TTextBitmap& bitmap = composed.Bitmap;
    GLfloat raster[4], rasterColor[4];
    glGetFloatv(GL_CURRENT_RASTER_POSITION, raster);
    glGetFloatv(GL_CURRENT_RASTER_COLOR, rasterColor);
    if (!QuadDrawsLikeABitmap(rasterColor)) return false;
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    const float left = BitmapCorner(raster[0], bitmap.XOrig);
    const float bottom = BitmapCorner(raster[1], bitmap.YOrig);
    const float right = left + static_cast<float>(bitmap.Width);
    const float top = bottom + static_cast<float>(bitmap.Rows);
    // A bitmap is not clipped to the viewport, a quad is.
    if (left < viewport[0] || bottom < viewport[1] || right > viewport[0] + viewport[2] ||
        top > viewport[1] + viewport[3])
        return false;
    if (composed.Texture == 0) composed.Texture = MakeTextTexture(bitmap);

    const TCallerState caller = TCallerState::Save();
    PushWindowProjection(viewport);
    const float z = EyeDepthOf(raster[2]);
    glBindTexture(GL_TEXTURE_2D, composed.Texture);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.0f);
    glColor4fv(rasterColor);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex3f(left, bottom, z);
    glTexCoord2f(1, 0);
    glVertex3f(right, bottom, z);
    glTexCoord2f(1, 1);
    glVertex3f(right, top, z);
    glTexCoord2f(0, 1);
    glVertex3f(left, top, z);
    glEnd();
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_TEXTURE_2D);
    PopWindowProjection();
    caller.Restore();
    // An empty bitmap moves the raster position on as the text's own would.
    glBitmap(0, 0, 0.0f, 0.0f, static_cast<GLfloat>(bitmap.Advance), 0.0f, nullptr);
    return true;
}

// The composed text drawn with one glBitmap.
void DrawTextBitmap(const TTextBitmap& composed) {
    fonts::PushBitmapUnpacking();
    glBitmap(composed.Width, composed.Rows, static_cast<GLfloat>(composed.XOrig),
             static_cast<GLfloat>(composed.YOrig), static_cast<GLfloat>(composed.Advance), 0.0f,
             composed.Bits.empty() ? nullptr : composed.Bits.data());
    glPopClientAttrib();
}

}  // namespace

int32_t Scaled(int32_t pixels) { return pixels * window::DisplayScale(); }

bool CreateGLFont(TGLFont& font, int32_t size, const std::string& faceName, bool bold) {
    if (size < MinimumSize) size = MinimumSize;
    font.ListBase = glGenLists(256);
    ForgetFont(font.ListBase);  // a deleted font's names can come back
    // A negative height asks for the character height without internal leading.
    const int32_t height = -MulDiv(size, fonts::LogPixelsY, 72);
    const int32_t weight = bold ? fonts::FwBold : fonts::FwNormal;
    auto built = fonts::Font::Create(height, weight, faceName);
    if (!built) return false;
    // A scaled screen lays text out as a 96-dpi one does, every length times the scale,
    // with glyphs drawn at that many times the height rather than enlarged.
    const int32_t scale = Scaled(1);
    auto drawn = scale == 1 ? nullptr : fonts::Font::Create(height * scale, weight, faceName);
    if (scale != 1 && !drawn) return false;

    const fonts::TextMetrics& metrics = built->Metrics();
    font.CharWidth = metrics.AveCharWidth + 1;
    // Proportional faces are laid out by the mean width of the Latin letters.
    if (faceName != FixedPitchFace) font.CharWidth = built->TextWidth(Alphabet) / AlphabetLength;
    font.CharWidth *= scale;
    font.CharHeight = metrics.Height * scale;
    if (font.ListBase == 0) return false;
    TFontText kept;
    kept.DC = DeviceContext;
    const bool rendered = (drawn ? *drawn : *built).RenderGlyphs(0, GlyphCount, kept.Glyphs);
    if (drawn) {
        for (uint32_t code = 0; code < kept.Glyphs.size(); ++code)
            kept.Glyphs[code].Advance = built->Advance(static_cast<uint8_t>(code)) * scale;
    }
    fonts::CompileBitmapLists(kept.Glyphs, font.ListBase);
    ForgetFontsOfOtherContexts();
    FontTexts()[font.ListBase] = std::move(kept);
    return rendered;
}

void ForgetGLFont(uint32_t listBase, HDC dc) {
    auto font = FontTexts().find(listBase);
    if (font != FontTexts().end() && font->second.DC == dc) ForgetFont(listBase);
}

void DeleteGLFont(TGLFont& font, HDC builtFor) {
    if (font.ListBase != 0 && builtFor == DeviceContext) glDeleteLists(font.ListBase, 256);
    ForgetGLFont(font.ListBase, builtFor);
    font.ListBase = 0;
}

namespace {

// A bitmap to be set into a joined one with its origin at (X, Y), y up.
struct TPiece {
    int32_t X = 0;
    int32_t Y = 0;
    const fonts::GlyphBitmap* Bitmap = nullptr;
};

// The pieces' bits in one bitmap whose origin is (0, 0); pieces without bits take no
// room. A bit that two pieces set is noted as an overlap.
TTextBitmap JoinPieces(const std::vector<TPiece>& pieces, int32_t advance) {
    TTextBitmap joined;
    joined.Advance = advance;
    int32_t left = INT32_MAX, right = INT32_MIN, bottom = INT32_MAX, top = INT32_MIN;
    for (const auto& [x, y, piece] : pieces) {
        if (piece->Bits.empty()) continue;
        left = std::min(left, x - piece->XOrig);
        right = std::max(right, x - piece->XOrig + piece->Width);
        bottom = std::min(bottom, y - piece->YOrig);
        top = std::max(top, y - piece->YOrig + piece->Rows);
    }
    if (left > right) return joined;  // only blanks: nothing to draw, the advance alone

    joined.Width = right - left;
    joined.Rows = top - bottom;
    joined.XOrig = -left;
    joined.YOrig = -bottom;
    const size_t rowBytes = (static_cast<size_t>(joined.Width) + 7) / 8;
    joined.Bits.assign(rowBytes * static_cast<size_t>(joined.Rows), 0);
    for (const auto& [px, py, piece] : pieces) {
        const size_t pieceRowBytes = (static_cast<size_t>(piece->Width) + 7) / 8;
        const int32_t x0 = px - piece->XOrig - left;
        const int32_t y0 = py - piece->YOrig - bottom;
        for (int32_t y = 0; y < piece->Rows && !piece->Bits.empty(); ++y) {
            for (int32_t x = 0; x < piece->Width; ++x) {
                if (!BitAt(piece->Bits, pieceRowBytes, x, y)) continue;
                const int32_t cx = x0 + x;
                uint8_t& byte =
                    joined
                        .Bits[static_cast<size_t>(y0 + y) * rowBytes + static_cast<size_t>(cx / 8)];
                const auto bit = static_cast<uint8_t>(0x80 >> (cx % 8));
                joined.Overlapping = joined.Overlapping || (byte & bit) != 0;
                byte |= bit;
            }
        }
    }
    return joined;
}

}  // namespace

TTextBitmap ComposeText(const std::vector<fonts::GlyphBitmap>& glyphs, const std::string& text) {
    std::vector<TPiece> pieces;
    int32_t pen = 0;
    for (char c : text) {
        const auto code = static_cast<uint8_t>(c);
        if (code >= glyphs.size()) continue;
        const fonts::GlyphBitmap& glyph = glyphs[code];
        pieces.push_back({pen, 0, &glyph});
        pen += glyph.Advance;
    }
    return JoinPieces(pieces, pen);
}

void PrintText(uint32_t listBase, const std::string& text) {
    if (text.empty()) return;
    TComposedText* composed = GlyphByGlyph ? nullptr : ComposedText(listBase, text);
    if (!composed || composed->Bitmap.Overlapping) {
        PrintTextGlyphByGlyph(listBase, text);
        return;
    }
    GLboolean rasterValid = GL_FALSE;
    glGetBooleanv(GL_CURRENT_RASTER_POSITION_VALID, &rasterValid);
    if (!rasterValid) return;  // a bitmap draws nothing and does not move either
    // Only blanks: the advance alone.
    if (composed->Bitmap.Bits.empty() || !DrawTextQuad(*composed)) DrawTextBitmap(composed->Bitmap);
}

namespace {

void PrintEachText(uint32_t listBase, const std::vector<TPlacedText>& texts) {
    for (const TPlacedText& text : texts) {
        glColor4fv(text.Color.data());
        glRasterPos2i(text.X, text.Y);
        PrintText(listBase, text.Text);
    }
}

// The whole pixels each text's bitmap moves by from the first text's, with its origin
// left out; false when a raster position is not valid or the texts lie at two depths.
bool TextOffsets(const std::vector<TPlacedText>& texts,
                 std::vector<std::array<int32_t, 2>>& offsets) {
    GLfloat first[4] = {};
    for (size_t i = 0; i < texts.size(); ++i) {
        glRasterPos2i(texts[i].X, texts[i].Y);
        GLboolean valid = GL_FALSE;
        glGetBooleanv(GL_CURRENT_RASTER_POSITION_VALID, &valid);
        if (!valid) return false;
        GLfloat position[4];
        glGetFloatv(GL_CURRENT_RASTER_POSITION, position);
        if (i == 0) std::memcpy(first, position, sizeof first);
        if (position[2] != first[2]) return false;
        offsets.push_back(
            {static_cast<int32_t>(BitmapCorner(position[0], 0) - BitmapCorner(first[0], 0)),
             static_cast<int32_t>(BitmapCorner(position[1], 0) - BitmapCorner(first[1], 0))});
    }
    return true;
}

std::string BlockKey(const std::vector<TPlacedText>& texts,
                     const std::vector<std::array<int32_t, 2>>& offsets) {
    std::string key;
    for (size_t i = 0; i < texts.size(); ++i) {
        char head[sizeof(int32_t) * 3 + sizeof(float) * 4];
        const auto length = static_cast<int32_t>(texts[i].Text.size());
        std::memcpy(head, offsets[i].data(), sizeof(int32_t) * 2);
        std::memcpy(head + sizeof(int32_t) * 2, &length, sizeof length);
        std::memcpy(head + sizeof(int32_t) * 3, texts[i].Color.data(), sizeof(float) * 4);
        key.append(head, sizeof head).append(texts[i].Text);
    }
    return key;
}

TComposedBlock ComposeBlock(const std::vector<fonts::GlyphBitmap>& glyphs,
                            const std::vector<TPlacedText>& texts,
                            const std::vector<std::array<int32_t, 2>>& offsets) {
    TComposedBlock block;
    std::vector<TTextBitmap> lines;
    std::vector<TPiece> all;
    lines.reserve(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        lines.push_back(ComposeText(glyphs, texts[i].Text));
        if (lines.back().Overlapping) return block;
        all.push_back(TPiece{offsets[i][0], offsets[i][1], &lines.back()});
    }
    if (JoinPieces(all, 0).Overlapping) return block;
    std::vector<bool> taken(texts.size(), false);
    for (size_t i = 0; i < texts.size(); ++i) {
        if (taken[i]) continue;
        std::vector<TPiece> pieces;
        for (size_t j = i; j < texts.size(); ++j) {
            if (taken[j] || texts[j].Color != texts[i].Color) continue;
            taken[j] = true;
            pieces.push_back(all[j]);
        }
        block.Colours.push_back({texts[i].Color, {JoinPieces(pieces, 0), 0}});
    }
    block.Drawable = true;
    return block;
}

TComposedBlock* ComposedBlock(uint32_t listBase, const std::vector<TPlacedText>& texts) {
    auto font = FontTexts().find(listBase);
    if (font == FontTexts().end() || font->second.DC != DeviceContext) return nullptr;
    std::vector<std::array<int32_t, 2>> offsets;
    if (!TextOffsets(texts, offsets)) return nullptr;
    const std::string key = BlockKey(texts, offsets);
    std::unordered_map<std::string, TComposedBlock>& blocks = font->second.Blocks;
    auto found = blocks.find(key);
    if (found != blocks.end()) return &found->second;
    if (blocks.size() >= MaxComposedTexts) ForgetComposed(font->second);
    return &(blocks[key] = ComposeBlock(font->second.Glyphs, texts, offsets));
}

}  // namespace

void PrintTexts(uint32_t listBase, const std::vector<TPlacedText>& texts) {
    if (texts.empty()) return;
    TComposedBlock* block = GlyphByGlyph ? nullptr : ComposedBlock(listBase, texts);
    if (!block || !block->Drawable) {
        PrintEachText(listBase, texts);
        return;
    }
    for (TColourBlock& colour : block->Colours) {
        glColor4fv(colour.Color.data());
        glRasterPos2i(texts.front().X, texts.front().Y);
        if (!colour.Text.Bitmap.Bits.empty() && !DrawTextQuad(colour.Text))
            DrawTextBitmap(colour.Text.Bitmap);
    }
    // The colour and raster position the last text leaves behind.
    const TPlacedText& last = texts.back();
    glColor4fv(last.Color.data());
    glRasterPos2i(last.X, last.Y);
    glBitmap(0, 0, 0.0f, 0.0f, static_cast<GLfloat>(TextAdvance(listBase, last.Text)), 0.0f,
             nullptr);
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
    return font ? Scaled(font->TextWidth(text)) : 0;
}
