#include "overlay/glfont.h"

#include <GL/gl.h>

#include <cstdlib>

#include "platform/fonts/font.h"
#include "settings/commons.h"

namespace {

constexpr int32_t MinimumSize = 6;
constexpr const char* FixedPitchFace = "Lucida Console";
constexpr const char* Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr int32_t AlphabetLength = 52;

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
    return built->UseFontBitmaps(0, 255, font.ListBase);
}

void PrintText(uint32_t listBase, const std::string& text) {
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

int32_t DefaultFontTextWidth(const std::string& text) {
    const fonts::Font* font = fonts::DefaultFont();
    return font ? font->TextWidth(text) : 0;
}
