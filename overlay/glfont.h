// Bitmap-font text and the overlay's 2D pixel projection: fonts as blocks of 256
// display lists, text drawn at the raster position, and the Begin2D/End2D pair.
#pragma once

#include <cstdint>
#include <string>

struct TGLFont {
    uint32_t ListBase = 0;   // first of 256 lists, list ListBase + c draws code c; 0 = none built
    int32_t CharWidth = 0;   // average character width in pixels, used for all layout
    int32_t CharHeight = 0;  // character cell height in pixels
};

// Builds the font into 256 new display lists of the current context: size in
// points (below 6 becomes 6), the face by name, bold or normal weight. Codes 0 to
// 254 get glyphs; list ListBase + 255 is reserved but stays empty. False when no
// face could be loaded; the lists are reserved all the same and draw nothing.
bool CreateGLFont(TGLFont& font, int32_t size, const std::string& faceName, bool bold);

// Draws the text's bytes with the font whose lists start at listBase, from the
// current raster position; an empty text makes no OpenGL call.
void PrintText(uint32_t listBase, const std::string& text);

// Saves the enable flags, colour, raster position, blending and texture binding
// and sets a projection of one unit per pixel, origin top-left, y down.
void Begin2D();
// Puts back what Begin2D saved; the matrix mode is GL_MODELVIEW afterwards.
void End2D();

// number * numerator / denominator with a 64-bit product, rounded to the nearest
// integer (halves away from zero); -1 when denominator is 0.
int32_t MulDiv(int32_t number, int32_t numerator, int32_t denominator);

// Width in pixels of the text in the window's own default font, which is what a
// measurement without a font of one's own gets.
int32_t DefaultFontTextWidth(const std::string& text);
