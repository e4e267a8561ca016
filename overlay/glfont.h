// Bitmap-font text and the overlay's 2D pixel projection: fonts as blocks of 256
// display lists, text drawn at the raster position, and the Begin2D/End2D pair.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/fonts/font.h"
#include "platform/window/handles.h"

struct TGLFont {
    uint32_t ListBase = 0;   // first of 256 lists, list ListBase + c draws code c; 0 = none built
    int32_t CharWidth = 0;   // average character width in pixels, used for all layout
    int32_t CharHeight = 0;  // character cell height in pixels
};

// A length the overlay gives in pixels of a 96-dpi screen, in pixels of this one: times
// the display scale.
int32_t Scaled(int32_t pixels);

// Builds the font into 256 new display lists of the current context: size in
// points (below 6 becomes 6) on a 96-dpi screen, scaled with the display, the face by
// name, bold or normal weight. Codes 0 to
// 254 get glyphs; list ListBase + 255 is reserved but stays empty. False when no
// face could be loaded; the lists are reserved all the same and draw nothing.
bool CreateGLFont(TGLFont& font, int32_t size, const std::string& faceName, bool bold);

// Draws the text's bytes with the font whose lists start at listBase, from the
// current raster position; an empty text makes no OpenGL call. The glyphs of each
// distinct text are composed once into one bitmap and drawn as one textured quad (one
// glBitmap where the state would make the quad's pixels differ), the same pixels as
// the font's lists give character by character.
void PrintText(uint32_t listBase, const std::string& text);
// A text, its colour and its raster position in the current projection.
struct TPlacedText {
    int32_t X = 0;
    int32_t Y = 0;
    std::string Text;
    std::array<float, 4> Color{};
};
// The same pixels, colour and final raster position as setting each text's colour and
// raster position and printing it, in turn. Texts that share no pixel are composed once,
// one bitmap for each colour, and drawn with one call a colour.
void PrintTexts(uint32_t listBase, const std::vector<TPlacedText>& texts);
// The same text drawn through the font's lists, one glyph bitmap per character.
void PrintTextGlyphByGlyph(uint32_t listBase, const std::string& text);
// For measuring: while on, PrintText draws glyph by glyph, as it did before texts
// were composed. Off unless turned on.
void SetGlyphByGlyphText(bool on);

// Forgets the glyphs and composed texts kept for the font built at listBase for the
// device context dc; its owner calls this when it deletes the font's lists.
void ForgetGLFont(uint32_t listBase, HDC dc);
// Deletes the font's lists, built for the device context builtFor, forgets what is kept
// of it and sets its ListBase to 0. Lists built for another device context died with its
// rendering context, and their names may already belong to other lists in this one: they
// are left alone.
void DeleteGLFont(TGLFont& font, HDC builtFor);

// A text's glyphs laid side by side at their advances in one bitmap, laid out as a
// glyph's; Advance is the sum of the glyphs' advances.
struct TTextBitmap : fonts::GlyphBitmap {
    // Two glyphs set the same pixel. Drawn glyph by glyph, blending counts that pixel
    // twice, which one bitmap cannot do.
    bool Overlapping = false;
};

// Composes the text from the glyphs indexed by character code; a code past the end
// of glyphs has no glyph and neither draws nor advances (code 255 of a font).
TTextBitmap ComposeText(const std::vector<fonts::GlyphBitmap>& glyphs, const std::string& text);

// Saves the enable flags, colour, raster position, blending and texture binding
// and sets a projection of one unit per pixel, origin top-left, y down.
void Begin2D();
// Puts back what Begin2D saved; the matrix mode is GL_MODELVIEW afterwards.
void End2D();

// How far the text drawn with the font at listBase moves the raster position, in
// pixels; 0 for a font not built here.
int32_t TextAdvance(uint32_t listBase, const std::string& text);

// Width in pixels of the text in the window's own default font (scaled with the
// display), which is what a measurement without a font of one's own gets.
int32_t DefaultFontTextWidth(const std::string& text);
