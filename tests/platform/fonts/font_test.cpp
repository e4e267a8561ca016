// Faces found by name, metrics and extents of the GDI-style fonts.
#include "platform/fonts/font.h"

#include <gtest/gtest.h>

#include <string>

#include "utils/cp1252.h"

namespace {

// Measured as a whole, so that small differences between single letters add up to a clear one.
const std::string Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// ASSERT macros cannot be used in a function that returns a value, so a missing font is recorded
// as a failure and null is returned. Callers have to check the pointer before using it.
std::unique_ptr<fonts::Font> MakeFont(int32_t height, int32_t weight, const std::string& face) {
    auto font = fonts::Font::Create(height, weight, face);
    if (!font) ADD_FAILURE() << "no font for " << face;
    return font;
}

}  // namespace

TEST(Fonts, LucidaConsoleComesOutFixedPitch) {
    for (int32_t weight : {fonts::FwNormal, fonts::FwBold}) {
        auto font = MakeFont(-20, weight, "Lucida Console");
        ASSERT_TRUE(font);
        EXPECT_TRUE(font->FixedPitch()) << font->Family();
        // 0xB7 is negative where char is signed; the cast to uint8_t below keeps it the byte 183.
        for (char c : Alphabet + "0123456789:\xB7")
            EXPECT_EQ(font->Advance(static_cast<uint8_t>(c)), font->Advance('0')) << c;
    }
}

TEST(Fonts, VerdanaAndTahomaComeOutProportionalSans) {
    for (const char* face : {"Verdana", "Tahoma"}) {
        auto font = MakeFont(-11, fonts::FwNormal, face);
        ASSERT_TRUE(font);
        EXPECT_FALSE(font->FixedPitch()) << face;
        // Neither requested name contains "Sans", so Family() must be naming the face that was
        // actually found for it.
        EXPECT_NE(font->Family().find("Sans"), std::string::npos) << font->Family();
        EXPECT_LT(font->Advance('i'), font->Advance('W')) << face;
    }
}

// A negative height asks for the em size, and the cell grows beyond it by the internal leading.
// With an em of 20 and a cell of 24, for example, the leading has to be 4.
TEST(Fonts, NegativeHeightIsTheCharacterHeightWithoutInternalLeading) {
    for (int32_t em : {8, 11, 13, 20, 40}) {
        auto font = MakeFont(-em, fonts::FwNormal, "Verdana");
        ASSERT_TRUE(font);
        const fonts::TextMetrics& m = font->Metrics();
        EXPECT_EQ(font->PixelsPerEm(), em);
        EXPECT_EQ(m.Height, m.Ascent + m.Descent);
        EXPECT_EQ(m.InternalLeading, m.Height - em);
        EXPECT_GT(m.InternalLeading, 0) << "the cell is taller than the em";
    }
}

TEST(Fonts, PositiveHeightIsTheCellHeight) {
    for (int32_t cell : {10, 16, 24, 37}) {
        auto font = MakeFont(cell, fonts::FwNormal, "Verdana");
        ASSERT_TRUE(font);
        // The em size is a whole number of pixels, so the cell can miss by one.
        EXPECT_NEAR(font->Metrics().Height, cell, 1) << cell;
        // A positive height includes the internal leading, so the em that fits into the cell must
        // be smaller than the cell.
        EXPECT_LT(font->PixelsPerEm(), cell);
    }
}

TEST(Fonts, BoldAsksForTheBoldFace) {
    auto normal = MakeFont(-20, fonts::FwNormal, "Verdana");
    auto bold = MakeFont(-20, fonts::FwBold, "Verdana");
    ASSERT_TRUE(normal && bold);
    // Both fonts have the same em size, so the extra width can come only from the weight. If bold
    // fell back to the normal face, the two widths would be equal.
    EXPECT_GT(bold->TextWidth(Alphabet), normal->TextWidth(Alphabet));
}

TEST(Fonts, TextWidthIsTheSumOfTheAdvances) {
    auto font = MakeFont(-16, fonts::FwNormal, "Verdana");
    ASSERT_TRUE(font);
    EXPECT_EQ(font->TextWidth(""), 0);
    // Two different letters side by side: kerning between them would break the plain sum.
    EXPECT_EQ(font->TextWidth("iW"), font->Advance('i') + font->Advance('W'));
    EXPECT_EQ(font->TextWidth("iii"), 3 * font->Advance('i'));
    EXPECT_GT(font->Advance(' '), 0) << "a space moves the pen";
}

TEST(Fonts, AverageWidthComesFromTheFace) {
    auto font = MakeFont(-20, fonts::FwBold, "Lucida Console");
    ASSERT_TRUE(font);
    // For a fixed-pitch face the average is the one advance, give or take rounding.
    EXPECT_NEAR(font->Metrics().AveCharWidth, font->Advance('M'), 1);
}

TEST(Fonts, BytesMapToUnicodeByWindows1252) {
    struct Case {
        uint8_t Byte;
        uint32_t Unicode;
    };
    // Most rows lie in 0x80 to 0x9F, where Windows-1252 departs from Latin-1: 0x80 is the euro
    // sign, U+20AC. The unassigned bytes 0x81 and 0x8D map to themselves, as do the rows outside
    // that range.
    const Case cases[] = {
        {0x41, 0x41},   {0x00, 0x00},   {0x7F, 0x7F},   {0x80, 0x20AC},
        {0x81, 0x81},   {0x8A, 0x0160}, {0x8D, 0x8D},   {0x96, 0x2013},
        {0x9F, 0x0178}, {0xA0, 0xA0},   {0xB7, 0x00B7}, {0xFF, 0xFF},
    };
    for (const Case& c : cases) EXPECT_EQ(Cp1252ToUnicode(c.Byte), c.Unicode) << int(c.Byte);
}

TEST(Fonts, MiddleDotHasAGlyphOfItsOwn) {
    auto font = MakeFont(-20, fonts::FwBold, "Lucida Console");
    ASSERT_TRUE(font);
    EXPECT_GT(font->Advance(0xB7), 0);
}

TEST(Fonts, DefaultFontIsTheBoldSansWithASixteenPixelCell) {
    // A plain pointer that the test does not own and must not delete.
    const fonts::Font* font = fonts::DefaultFont();
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->Metrics().Height, 16);
    // The Windows system font's average width: key names measured in it take the
    // room they take there.
    EXPECT_EQ(font->Metrics().AveCharWidth, 7);
    EXPECT_FALSE(font->FixedPitch());
    // Asks for the same 16-pixel cell in normal weight, so the comparison below is about boldness
    // and not size.
    auto normal = MakeFont(16, fonts::FwNormal, "sans-serif");
    ASSERT_TRUE(normal);
    EXPECT_GT(font->TextWidth(Alphabet), normal->TextWidth(Alphabet)) << "bold is wider";
}

TEST(Fonts, UnknownFaceFallsBackToAnInstalledOne) {
    auto font = MakeFont(-12, fonts::FwNormal, "No Such Face 1234");
    ASSERT_TRUE(font);
    EXPECT_GT(font->TextWidth("abc"), 0);
}

TEST(Fonts, SameFaceAgainGivesTheSameMetrics) {
    auto first = MakeFont(-15, fonts::FwBold, "Lucida Console");
    auto second = MakeFont(-15, fonts::FwBold, "Lucida Console");
    // Created before anything is measured: if its size of 30 leaked into the shared face, the
    // widths taken from the first two fonts would be affected.
    auto other = MakeFont(-30, fonts::FwBold, "Lucida Console");
    ASSERT_TRUE(first && second && other);
    EXPECT_EQ(first->Metrics().Height, second->Metrics().Height);
    EXPECT_EQ(first->TextWidth(Alphabet), second->TextWidth(Alphabet));
    // Fonts share the cached face; each keeps its own size.
    EXPECT_GT(other->TextWidth(Alphabet), first->TextWidth(Alphabet));
}
