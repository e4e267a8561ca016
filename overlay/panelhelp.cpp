#include "overlay/panelhelp.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <vector>

#include "overlay/drawmsg.h"
#include "resources/textures.h"
#include "shell/frame.h"
#include "utils/text.h"

// The lengths below are pixels of a 96-dpi screen, scaled with the display where used.
namespace {

constexpr int32_t LineSpacing = 6;  // pixels between a line's cell and the next
constexpr int32_t TextLeft = 15;
constexpr int32_t FirstBaseline = 42;
constexpr int32_t WidthBeyondText = 15;
constexpr int32_t HeightBeyondLines = 60;

struct THelpQuad {
    int32_t X[4];  // pixels from the left, or from the right edge when FromRight is set
    bool FromRight[4];
    int32_t Y[4];  // pixels from the top, or from the bottom edge when FromBottom is set
    bool FromBottom;
    float S[4];
    float T[4];
};

// The header: the atlas's HELP button with its slanted edge drawn 1:1, then its
// plain part stretched and its right end; the footer: the dark box below it.
const THelpQuad StripQuads[6] = {
    {{5, 5, 53, 53},
     {false, false, false, false},
     {5, 27, 27, 5},
     false,
     {0.125f, 0.125f, 0.5f, 0.5f},
     {0.875f, 0.703125f, 0.703125f, 0.875f}},
    {{53, 53, 29, 29},
     {false, false, true, true},
     {5, 27, 27, 5},
     false,
     {0.5f, 0.5f, 0.6875f, 0.6875f},
     {0.875f, 0.703125f, 0.703125f, 0.875f}},
    {{29, 29, 5, 5},
     {true, true, true, true},
     {5, 27, 27, 5},
     false,
     {0.6875f, 0.6875f, 0.875f, 0.875f},
     {0.875f, 0.703125f, 0.703125f, 0.875f}},
    {{5, 5, 37, 37},
     {false, false, false, false},
     {27, 5, 5, 27},
     true,
     {0.125f, 0.125f, 0.375f, 0.375f},
     {0.671875f, 0.5f, 0.5f, 0.671875f}},
    {{37, 37, 37, 37},
     {false, false, true, true},
     {27, 5, 5, 27},
     true,
     {0.375f, 0.375f, 0.625f, 0.625f},
     {0.671875f, 0.5f, 0.5f, 0.671875f}},
    {{37, 37, 5, 5},
     {true, true, true, true},
     {27, 5, 5, 27},
     true,
     {0.625f, 0.625f, 0.875f, 0.875f},
     {0.671875f, 0.5f, 0.5f, 0.671875f}},
};

uint8_t UpperCaseByte(uint8_t c) {
    if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 0x20);
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<uint8_t>(c - 0x20);
    switch (c) {
        case 0x9A:
            return 0x8A;  // s caron
        case 0x9C:
            return 0x8C;  // oe
        case 0x9E:
            return 0x8E;  // z caron
        case 0xFF:
            return 0x9F;  // y diaeresis
        default:
            return c;
    }
}

// The key column: descriptions start right of the widest key name, measured in the
// window's own font rather than the panel's.
int32_t KeyColumnWidth() {
    int32_t keyWidth = 0;
    for (const std::string& line : MsgDesc.Lines) {
        const std::string s = TrimLine(line);
        const size_t p = KeySplit(s);
        if (p > 0) keyWidth = std::max(keyWidth, DefaultFontTextWidth(s.substr(0, p)));
    }
    return keyWidth;
}

}  // namespace

std::string TrimLine(const std::string& line) {
    return TrimIf(line, [](char c) { return static_cast<uint8_t>(c) <= 32; });
}

size_t KeySplit(const std::string& trimmed) {
    for (size_t i = 0; i + 1 < trimmed.size(); ++i) {
        if (trimmed[i] == '"' && trimmed[i + 1] == ' ') return i + 1;
    }
    return 0;
}

std::string UpperCase(std::string text) {
    for (char& c : text) c = static_cast<char>(UpperCaseByte(static_cast<uint8_t>(c)));
    return text;
}

TPanelHelp::TPanelHelp() {
    Visible = false;
    FontDC = DeviceContext;
    UpdateSize();
}

void TPanelHelp::UpdateSize() {
    const std::string first = MsgDesc.Lines.empty() ? std::string() : MsgDesc.Lines[0];
    Width = static_cast<int32_t>(first.size()) * Font.CharWidth + Scaled(WidthBeyondText);
    // The key column is measured in another font than the descriptions, so a line can
    // end past that width: the panel then widens to hold its widest line.
    const int32_t keyWidth = KeyColumnWidth();
    const int32_t left = Scaled(TextLeft);
    for (size_t i = 0; i < MsgDesc.Lines.size(); ++i) {
        const std::string s = TrimLine(MsgDesc.Lines[i]);
        const size_t p = KeySplit(s);
        int32_t end = left + TextAdvance(Font.ListBase, s);
        if (p > 0)
            end = left + keyWidth + TextAdvance(Font.ListBase, s.substr(p));
        else if (i == 0)
            end = left + TextAdvance(Font.ListBase, UpperCase(MsgDesc.Lines[0]));
        Width = std::max(Width, end + left);
    }
    Height = static_cast<int32_t>(MsgDesc.Lines.size()) * (Font.CharHeight + Scaled(LineSpacing)) +
             Scaled(HeightBeyondLines);
}

void TPanelHelp::Draw() {
    if (!Visible || MsgDesc.Lines.empty()) return;
    if (DeviceContext != FontDC) RebuildFont();
    Begin2D();
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
    glColor4f(0.1f, 0.3f, 0.75f, 0.4f);

    glTranslatef(static_cast<float>(Left), static_cast<float>(Top), 0.0f);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, Textures[1]);
    DrawFrame();
    glBegin(GL_QUADS);
    for (const THelpQuad& quad : StripQuads) {
        for (int i = 0; i < 4; ++i) {
            const int32_t x = quad.FromRight[i] ? Width - Scaled(quad.X[i]) : Scaled(quad.X[i]);
            const int32_t y = quad.FromBottom ? Height - Scaled(quad.Y[i]) : Scaled(quad.Y[i]);
            glTexCoord2f(quad.S[i], quad.T[i]);
            glVertex2f(static_cast<float>(x), static_cast<float>(y));
        }
    }
    glEnd();
    glDisable(GL_TEXTURE_2D);

    const int32_t keyWidth = KeyColumnWidth();
    constexpr std::array<float, 4> KeyColor = {0.1f, 1.0f, 0.1f, 1.0f};
    constexpr std::array<float, 4> TextColor = {0.0f, 0.75f, 1.0f, 1.0f};
    constexpr std::array<float, 4> HeadingColor = {1.0f, 1.0f, 1.0f, 1.0f};
    std::vector<TPlacedText> texts;
    const int32_t left = Scaled(TextLeft);
    for (size_t i = 0; i < MsgDesc.Lines.size(); ++i) {
        const std::string s = TrimLine(MsgDesc.Lines[i]);
        const size_t p = KeySplit(s);
        const int32_t y = static_cast<int32_t>(i) * (Font.CharHeight + Scaled(LineSpacing)) +
                          Scaled(FirstBaseline);
        if (p > 0) {
            texts.push_back({left, y, s.substr(0, p), KeyColor});
            texts.push_back({keyWidth + left, y, s.substr(p), TextColor});
        } else if (i > 0) {
            texts.push_back({left, y, s, TextColor});
        } else {
            // The heading keeps its centring spaces.
            texts.push_back({left, y, UpperCase(MsgDesc.Lines[0]), HeadingColor});
        }
    }
    PrintTexts(Font.ListBase, texts);
    glDisable(GL_BLEND);
    End2D();
}
