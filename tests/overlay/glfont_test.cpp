// Display-list fonts and the 2D projection in a real GL context.
#include "overlay/glfont.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "overlay/drawmsg.h"
#include "overlay/panel.h"
#include "platform/fonts/font.h"
#include "tests/overlay/overlay_gl.h"
#include "utils/muldiv.h"

namespace {

// The length matters: the Verdana width test divides the width of this text by 52, one for each
// letter, so letters can't be added or dropped here alone.
const std::string Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// Fixture that owns the display lists of the fonts built through Make. A test that calls
// CreateGLFont directly has to delete its lists itself.
class GLFont : public OverlayGL {
protected:
    void TearDown() override {
        // glDeleteLists acts on the current GL context, so the lists go before the base class
        // takes down its part.
        for (const TGLFont& font : Built) glDeleteLists(font.ListBase, 256);
        OverlayGL::TearDown();
    }
    TGLFont Make(int32_t size, const std::string& face, bool bold) {
        TGLFont font;
        // An ASSERT can't be used in a function that returns a value, so a failed font is reported
        // here but still recorded and returned.
        EXPECT_TRUE(CreateGLFont(font, size, face, bold)) << face << " " << size;
        Built.push_back(font);
        return font;
    }
    // The raster position's x after printing the text from x = 100.
    float AdvanceOf(const TGLFont& font, const std::string& text) {
        // Under this projection one unit is one pixel, so the distance the raster position moves
        // is the text's advance in pixels.
        Begin2D();
        glRasterPos2i(100, 300);
        PrintText(font.ListBase, text);
        GLfloat position[4] = {};
        // GL gives the raster position in window coordinates. It is read before End2D, which puts
        // the caller's state back.
        glGetFloatv(GL_CURRENT_RASTER_POSITION, position);
        End2D();
        return position[0] - 100.0f;
    }
    std::unique_ptr<fonts::Font> Reference(int32_t size, const std::string& face, bool bold) {
        // Turns points into pixels: size * LogPixelsY / 72, so at 96 pixels to the inch 12 points
        // would be 16. The minus sign follows the Windows font convention, where a negative height
        // means the character height and a positive one the cell height.
        return fonts::Font::Create(-MulDiv(size, fonts::LogPixelsY, 72),
                                   bold ? fonts::FwBold : fonts::FwNormal, face);
    }

    // Copies of the fonts made so far. Nothing is removed before TearDown, so fonts built in a
    // loop all stay alive together and their list names can't coincide.
    std::vector<TGLFont> Built;
};

}  // namespace

TEST_F(GLFont, SizesBelowSixBecomeSix) {
    const TGLFont six = Make(6, "Verdana", false);
    // Runs from -3 to 5, so that negative sizes and zero are held to the same lower limit as the
    // small positive ones.
    for (int32_t size = -3; size < 6; ++size) {
        const TGLFont font = Make(size, "Verdana", false);
        EXPECT_EQ(font.CharHeight, six.CharHeight) << size;
        EXPECT_EQ(font.CharWidth, six.CharWidth) << size;
    }
    const TGLFont seven = Make(7, "Verdana", false);
    EXPECT_GT(seven.CharHeight, six.CharHeight) << "sizes of 6 and up are used unchanged";
}

TEST_F(GLFont, EveryFontGetsItsOwnBlockOf256Lists) {
    const TGLFont a = Make(8, "Verdana", false);
    const TGLFont b = Make(8, "Verdana", false);
    EXPECT_NE(a.ListBase, 0u);
    // Two blocks of 256 names are apart when one starts at least 256 after the other. Either may
    // come first, as glGenLists promises no order between calls.
    EXPECT_TRUE(b.ListBase >= a.ListBase + 256 || a.ListBase >= b.ListBase + 256);
    // Samples from both ends and the middle of the block, among them the space (32) and the middle
    // dot (0xB7). Code 255 is left out here; the test of that byte covers how it draws.
    for (uint32_t code : {0u, 32u, 65u, 0xB7u, 254u})
        EXPECT_TRUE(glIsList(a.ListBase + code)) << code;
}

TEST_F(GLFont, EmptyStringMakesNoOpenGLCall) {
    const TGLFont font = Make(10, "Verdana", false);
    // GL keeps an error until it is asked for, so one left over from building the font would be
    // blamed on PrintText below.
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // Between glBegin and glEnd attribute pushes are errors, so any call shows.
    glBegin(GL_POINTS);
    PrintText(font.ListBase, "");
    glEnd();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    // The counterpart to the check above: with a text that does draw, the same bracket has to
    // raise an error, otherwise the first half would prove nothing.
    glBegin(GL_POINTS);
    PrintText(font.ListBase, "A");
    glEnd();
    EXPECT_NE(glGetError(), GLenum(GL_NO_ERROR)) << "the check itself sees a real call";
}

TEST_F(GLFont, Byte255DrawsNothingButTheTextGoesOn) {
    const TGLFont font = Make(20, "Verdana", false);
    // The literal is split because a hex escape takes in as many hex digits as follow: written in
    // one piece, B would become part of the escape.
    EXPECT_EQ(AdvanceOf(font,
                        "A\xFF"
                        "B"),
              AdvanceOf(font, "AB"));

    // Draws one white text on a cleared window, from the same place each time, so that two
    // pictures differ only if the texts draw differently.
    auto drawn = [&](const std::string& text) {
        Clear();
        Begin2D();
        glColor3f(1, 1, 1);
        glRasterPos2i(100, 300);
        PrintText(font.ListBase, text);
        End2D();
        return Snapshot().Pixels;
    };
    const auto withByte = drawn(
        "A\xFF"
        "B");
    const auto without = drawn("AB");
    EXPECT_EQ(withByte, without);
    // Two empty pictures would be equal too, so this makes sure that the last drawing lit
    // something.
    EXPECT_GT(Picture(*Context).LitBox().Count, 0);
}

TEST_F(GLFont, GlyphsAdvanceByTheirOwnWidth) {
    for (bool bold : {false, true}) {
        const TGLFont font = Make(12, "Verdana", bold);
        auto reference = Reference(12, "Verdana", bold);
        // The reference is dereferenced below, so the test has to stop here if the font could not
        // be made.
        ASSERT_TRUE(reference);
        // A narrow and a wide letter alone, then both together, so that a fixed cell width would
        // fail and the advances have to add up. The middle dot checks a code above 127.
        for (const std::string text : {"i", "W", "iW", "Key control:",
                                       "09\xB7"
                                       "05"})
            EXPECT_EQ(AdvanceOf(font, text), reference->TextWidth(text)) << text;
    }
}

TEST_F(GLFont, LucidaConsoleWidthIsTheAverageWidthPlusOne) {
    for (int32_t size : {6, 7, 13, 15, 29}) {
        const TGLFont font = Make(size, "Lucida Console", true);
        auto reference = Reference(size, "Lucida Console", true);
        ASSERT_TRUE(reference);
        // In this face the stored width comes from the font's average character width plus one,
        // not from measuring letters as for Verdana.
        EXPECT_EQ(font.CharWidth, reference->Metrics().AveCharWidth + 1) << size;
        EXPECT_EQ(font.CharHeight, reference->Metrics().Height) << size;
    }
}

TEST_F(GLFont, VerdanaWidthIsTheAlphabetWidthOverFiftyTwo) {
    for (int32_t size : {6, 8, 10, 17}) {
        const TGLFont font = Make(size, "Verdana", false);
        auto reference = Reference(size, "Verdana", false);
        ASSERT_TRUE(reference);
        // Whole-number division drops the fraction: an alphabet 415 pixels wide would give 7,
        // although 415 / 52 is nearly 8.
        EXPECT_EQ(font.CharWidth, reference->TextWidth(Alphabet) / 52) << size;
        EXPECT_EQ(font.CharHeight, reference->Metrics().Height) << size;
    }
}

TEST_F(GLFont, RebuiltPanelFontDeletesTheOldListsFirst) {
    TCustomPanel panel;
    // The panel already has a font once constructed. Its base is copied because BuildFont replaces
    // the field, and the old name would be lost. The list of 'A', base + 65, stands for the whole
    // block.
    const uint32_t old = panel.Font.ListBase;
    ASSERT_TRUE(glIsList(old + 'A'));
    panel.BuildFont();
    EXPECT_FALSE(glIsList(old + 'A'));
    EXPECT_TRUE(glIsList(panel.Font.ListBase + 'A'));

    panel.RebuildFont();
    // After RebuildFont the panel must hold the device context that is current now.
    EXPECT_EQ(panel.FontDC, DeviceContext);
}

TEST_F(GLFont, RebuiltMessageFontsDeleteTheOldListsFirst) {
    TDrawMsg messages;
    // Both bases are saved first, since CreateFonts overwrites both fonts in one call.
    const uint32_t oldMsg = messages.MsgFont.ListBase;
    const uint32_t oldInfo = messages.InfoFont.ListBase;
    messages.CreateFonts();
    EXPECT_FALSE(glIsList(oldMsg + 'A'));
    EXPECT_FALSE(glIsList(oldInfo + 'A'));
    EXPECT_TRUE(glIsList(messages.MsgFont.ListBase + 'A'));
    EXPECT_TRUE(glIsList(messages.InfoFont.ListBase + 'A'));
}

TEST_F(GLFont, DestroyingTheOwnerDeletesItsLists) {
    uint32_t panelBase = 0;
    uint32_t msgBase = 0;
    {
        // The inner block ends the lives of both objects while the GL context still exists, so the
        // names can be asked for afterwards. The bases are copied out because the objects are gone
        // by then.
        TCustomPanel panel;
        TDrawMsg messages;
        panelBase = panel.Font.ListBase;
        msgBase = messages.MsgFont.ListBase;
    }
    EXPECT_FALSE(glIsList(panelBase + 'A'));
    EXPECT_FALSE(glIsList(msgBase + 'A'));
}

// Texts that cover every glyph of a font, byte 255 among others, an empty text, the
// help panel's lines and the clock with its middle dots.
std::vector<std::string> TestTexts() {
    // The fixed texts try the odd cases: nothing at all, byte 255 inside, at the end and alone,
    // blanks that advance without ink, and slanted or hooked letters whose boxes may reach into
    // their neighbours.
    std::vector<std::string> texts = {"",
                                      "A\xFF"
                                      "B\xFF\xFF",
                                      "\xFF",
                                      "   ",
                                      "KEY CONTROL:",
                                      "\"Ctrl-O\" - Open file name",
                                      "09\xB7"
                                      "05\xB7"
                                      "07",
                                      "123",
                                      "fj//yj\\\\Wo",
                                      Alphabet};
    std::string line;
    // Cuts the 256 codes into lines of 32, which makes exactly 8 lines with no remainder to add
    // after the loop. Code 0 is kept too, as a std::string goes by its size and not by a closing
    // zero.
    for (int code = 0; code < 256; ++code) {
        line.push_back(static_cast<char>(code));
        if (line.size() == 32) {
            texts.push_back(line);
            line.clear();
        }
    }
    return texts;
}

// Texts drawn one under the other, two cells apart so that no two share a pixel, the
// last one from near the right edge; additively at half strength, so that a pixel two
// glyphs of one text share shows brighter. The picture and where each text ended.
struct TDrawnTexts {
    std::vector<uint8_t> Pixels;
    // Window x of the raster position after each text, in the order of the texts. A wrong advance
    // shows here even where the pixels agree.
    std::vector<float> Ends;
};

// The print function is a parameter so that PrintText and PrintTextGlyphByGlyph run under
// identical state, and a difference in the result can come only from them.
TDrawnTexts DrawTexts(const TGLFont& font, const std::vector<std::string>& texts,
                      void (*print)(uint32_t, const std::string&), GLTestContext& context) {
    TDrawnTexts drawn;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Begin2D();
    glEnable(GL_BLEND);
    // Each glyph adds its colour times 0.5 to what is there: blue 1.0 gives 0.5 for one layer and
    // 1.0 for two, red 0.3 gives 0.15 and then 0.3. A composed text that merged two overlapping
    // glyphs into one layer would come out darker.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    // For a CharHeight of 14 the baselines lie at 30, 60, 90 and so on, counted down from the top.
    const int32_t step = 2 * font.CharHeight + 2;
    for (size_t i = 0; i < texts.size(); ++i) {
        // The colour comes before glRasterPos2i because GL stores the current colour with the
        // raster position, and bitmaps are drawn in that stored colour.
        glColor4f(0.3f, 0.6f, 1.0f, 0.5f);
        const bool last = i + 1 == texts.size();
        glRasterPos2i(last ? 800 : 5, step * static_cast<int32_t>(i + 1));
        print(font.ListBase, texts[i]);
        GLfloat position[4] = {};
        glGetFloatv(GL_CURRENT_RASTER_POSITION, position);
        drawn.Ends.push_back(position[0]);
    }
    End2D();
    glFinish();
    drawn.Pixels = context.ReadPixels();
    return drawn;
}

// The texts in pages that fit the window's height.
std::vector<std::vector<std::string>> Pages(const std::vector<std::string>& texts,
                                            const TGLFont& font) {
    const size_t perPage = static_cast<size_t>(std::max(1, 590 / (2 * font.CharHeight + 2) - 1));
    std::vector<std::vector<std::string>> pages;
    for (size_t i = 0; i < texts.size(); i += perPage)
        pages.emplace_back(texts.begin() + i, texts.begin() + std::min(texts.size(), i + perPage));
    return pages;
}

TEST_F(GLFont, ComposedTextsGiveTheSamePixelsAsTheGlyphListsInEveryOverlayFont) {
    const std::vector<std::string> texts = TestTexts();
    struct TFace {
        const char* Name;
        bool Bold;
    };
    // The ticker's Verdana (width div 100), the clock's bold Lucida Console (width div
    // 66) and the panels' 8-point Verdana, over windows from 600 to 2000 pixels wide.
    for (const TFace face : {TFace{"Verdana", false}, TFace{"Lucida Console", true}}) {
        // Builds 25 sizes of each face. The earlier fonts stay in Built, so no size gets list
        // names that a former one used.
        for (int32_t size = 6; size <= 30; ++size) {
            SCOPED_TRACE(testing::Message() << face.Name << " " << size);
            const TGLFont font = Make(size, face.Name, face.Bold);
            const TDrawnTexts composed = DrawTexts(font, texts, PrintText, *Context);
            const TDrawnTexts reference = DrawTexts(font, texts, PrintTextGlyphByGlyph, *Context);
            // Counts bytes, not pixels, that are not zero. Without it two blank pictures would
            // pass as equal.
            ASSERT_GT(std::count_if(reference.Pixels.begin(), reference.Pixels.end(),
                                    [](uint8_t v) { return v != 0; }),
                      1000);
            // Compared as a truth value, so a failure doesn't list the bytes of the pictures.
            EXPECT_TRUE(composed.Pixels == reference.Pixels);
            EXPECT_EQ(composed.Ends, reference.Ends);
        }
    }
}

TEST_F(GLFont, ARebuiltFontDrawsItsOwnGlyphsNotTheOldFontsTexts) {
    // The first round tells the text code that the font is gone, the second leaves that call out.
    // In both the large font must draw its own glyphs, even if its list base is the one the small
    // font had.
    for (bool forget : {true, false}) {
        SCOPED_TRACE(forget);
        TGLFont small;
        // Built without Make because its lists are deleted inside the loop. In Built its base
        // would be deleted again at TearDown, perhaps after another font had taken the names.
        CreateGLFont(small, 8, "Verdana", false);
        // The same text is used for both fonts, so text kept under the old base would match if the
        // base alone and the text were compared.
        const std::vector<std::string> texts = {"Veltra 123"};
        DrawTexts(small, texts, PrintText, *Context);  // composed and kept
        glDeleteLists(small.ListBase, 256);
        if (forget) ForgetGLFont(small.ListBase, DeviceContext);
        // The freed names are likely to come back for the next font.
        const TGLFont large = Make(24, "Verdana", false);
        const TDrawnTexts composed = DrawTexts(large, texts, PrintText, *Context);
        const TDrawnTexts reference = DrawTexts(large, texts, PrintTextGlyphByGlyph, *Context);
        EXPECT_TRUE(composed.Pixels == reference.Pixels);
        EXPECT_EQ(composed.Ends, reference.Ends);
    }
}

// Texts drawn over a grey quad at the texts' own depth, so that the depth test compares
// equal depths, half transparent so that a pixel drawn twice or in another order shows.
// The picture, where the raster position ended and the colour left current.
struct TPlacedDrawing {
    std::vector<uint8_t> Pixels;
    // All four window coordinates of the raster position, so a change in height or depth shows as
    // well as one in x.
    std::array<GLfloat, 4> End{};
    std::array<GLfloat, 4> Color{};
};

// A translation and a scale of the 2D projection, under which raster positions fall
// between pixels.
struct TPlacement {
    // The defaults leave the projection unchanged, which is what the empty braces in the test
    // cases rely on.
    float ShiftX = 0.0f, ShiftY = 0.0f, Scale = 1.0f;
};

// Draws the same texts in one of two ways: handed to PrintTexts in one call, or one by one with
// colour, position and glyph lists set by hand. The second way is the yardstick for the first.
TPlacedDrawing DrawPlacedTexts(const TGLFont& font, const std::vector<TPlacedText>& texts,
                               TPlacement placement, bool together, GLTestContext& context) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Begin2D();
    // GL applies the later call first, so a point is scaled and then shifted: x becomes x * Scale
    // + ShiftX.
    glTranslatef(placement.ShiftX, placement.ShiftY, 0.0f);
    glScalef(placement.Scale, placement.Scale, 1.0f);
    glColor4f(0.2f, 0.2f, 0.2f, 1.0f);
    glRecti(0, 0, 400, 300);
    glEnable(GL_BLEND);
    // This blending depends on the order of drawing, as the later colour covers part of the
    // earlier one. Adding the colours up would hide a swapped order.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (together) {
        PrintTexts(font.ListBase, texts);
    } else {
        for (const TPlacedText& text : texts) {
            glColor4fv(text.Color.data());
            glRasterPos2i(text.X, text.Y);
            PrintTextGlyphByGlyph(font.ListBase, text.Text);
        }
    }
    TPlacedDrawing drawn;
    // Position and colour are read before End2D, which restores the colour from before Begin2D.
    glGetFloatv(GL_CURRENT_RASTER_POSITION, drawn.End.data());
    glGetFloatv(GL_CURRENT_COLOR, drawn.Color.data());
    End2D();
    glFinish();
    drawn.Pixels = context.ReadPixels();
    return drawn;
}

TEST_F(GLFont, TextsDrawnTogetherGiveThePixelsOfEachDrawnInTurn) {
    const TGLFont font = Make(8, "Verdana", false);
    const std::array<float, 4> green = {0.1f, 1.0f, 0.1f, 0.7f};
    const std::array<float, 4> blue = {0.0f, 0.75f, 1.0f, 0.7f};
    // GL floors the bitmap's position to whole pixels, so starts between pixels test that both
    // ways round alike. With scale 1.5 Alpha starts at (16.5, 31.5), Beta at (30, 60) and Gamma at
    // (49.5, 85.5): two between pixels and one on them.
    const struct {
        const char* Name;
        std::vector<TPlacedText> Texts;
        TPlacement Placement;
    } cases[] = {
        {"two columns in two colours, as the help panel has",
         {{10, 20, "\"KEY CONTROL:\"", green},
          {120, 20, "Open file name", blue},
          {10, 40, "\"Ctrl-O\"", green},
          {120, 40, "Toggle fullscreen", blue},
          {10, 60, "", green},
          {10, 80,
           "A\xFF"
           "B",
           blue}},
         {}},
        {"half a pixel off",
         {{10, 20, "Alpha", green}, {60, 37, "Beta", blue}},
         {0.5f, 0.49f, 1.0f}},
        {"scaled: some texts start between pixels",
         {{11, 21, "Alpha", green}, {20, 40, "Beta", blue}, {33, 57, "Gamma", green}},
         {0.0f, 0.0f, 1.5f}},
        {"texts on top of each other: the order shows",
         {{10, 20, "Overlap", green}, {12, 21, "Overlap", blue}, {14, 22, "Overlap", green}},
         {}},
        {"one text only", {{30, 30, "Single", blue}}, {}},
        {"a text past the window's edge",
         {{10, 20, "Inside", green}, {860, 20, "Outside the window", blue}},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TPlacedDrawing together = DrawPlacedTexts(font, c.Texts, c.Placement, true, *Context);
        const TPlacedDrawing inTurn = DrawPlacedTexts(font, c.Texts, c.Placement, false, *Context);
        EXPECT_TRUE(together.Pixels == inTurn.Pixels);
        // PrintTexts has to leave the raster position and the current colour as the last text
        // drawn by itself would, because code after it may go on from there.
        EXPECT_EQ(together.End, inTurn.End);
        EXPECT_EQ(together.Color, inTurn.Color);
        // Drawn twice, from what the first drawing kept.
        EXPECT_TRUE(DrawPlacedTexts(font, c.Texts, c.Placement, true, *Context).Pixels ==
                    inTurn.Pixels);
    }
}

// Glyphs of 8 x 2 bits: code 1 a full bar, code 2 a bar one pixel lower that reaches
// two pixels to the left of its origin, code 3 a blank advancing 4.
std::vector<fonts::GlyphBitmap> TestGlyphs() {
    // Four entries, so codes from 4 up have no glyph; entry 0 stays as constructed. The values are
    // width, rows, x origin, y origin, advance and then the bits. 0x81 sets the first and the last
    // of the eight pixels.
    std::vector<fonts::GlyphBitmap> glyphs(4);
    glyphs[1] = {8, 2, 0, 0, 8, {0xFF, 0xFF}};
    glyphs[2] = {8, 2, 2, 1, 8, {0x81, 0x81}};
    glyphs[3] = {0, 0, 0, 0, 4, {}};
    return glyphs;
}

TEST(ComposeText, GlyphsLandAtTheirAdvancesAndOverlapsAreNoticed) {
    const std::vector<fonts::GlyphBitmap> glyphs = TestGlyphs();
    // In the third drawn case the bar and the blank advance 8 + 4 = 12, and the next glyph starts
    // 2 to the left, at 10, and ends before 18. That gives width 18, while the advance is 12 + 8 =
    // 20. One row lies below the baseline, hence 3 rows and a YOrig of 1.
    const struct {
        std::string Text;
        int32_t Width, Rows, XOrig, YOrig, Advance;
        // Rows run from the bottom up, as glBitmap wants them, each filled to whole bytes with the
        // leftmost pixel in the highest bit. A width of 18 takes 3 bytes a row, so 0x20 in the
        // second byte is pixel 10 and 0x40 in the third is pixel 17.
        std::vector<uint8_t> Bits;
        // Set when two glyphs put ink on the same pixel. A single bitmap can't show such a pixel
        // twice, while separate glyphs blend it twice.
        bool Overlapping;
    } cases[] = {
        {"", 0, 0, 0, 0, 0, {}, false},
        {"\x03\x03", 0, 0, 0, 0, 8, {}, false},
        {"\x01", 8, 2, 0, 0, 8, {0xFF, 0xFF}, false},
        // The bar, then from x = 12 a glyph whose box starts at 10 and one row lower.
        {"\x01\x03\x02", 18, 3, 0, 1, 20, {0x00, 0x20, 0x40, 0xFF, 0x20, 0x40, 0xFF, 0, 0}, false},
        // The second glyph's left bit falls on pixel 6 of the bar's bottom row.
        {"\x01\x02", 14, 3, 0, 1, 16, {0x02, 0x04, 0xFF, 0x04, 0xFF, 0x00}, true},
        // Codes without a glyph neither draw nor advance.
        {"\x01\x7F\x05\x01", 16, 2, 0, 0, 16, {0xFF, 0xFF, 0xFF, 0xFF}, false},
    };
    for (const auto& c : cases) {
        // The texts hold control codes, which PrintToString writes out as readable escapes.
        SCOPED_TRACE(testing::PrintToString(c.Text));
        const TTextBitmap composed = ComposeText(glyphs, c.Text);
        EXPECT_EQ(composed.Width, c.Width);
        EXPECT_EQ(composed.Rows, c.Rows);
        EXPECT_EQ(composed.XOrig, c.XOrig);
        EXPECT_EQ(composed.YOrig, c.YOrig);
        EXPECT_EQ(composed.Advance, c.Advance);
        EXPECT_EQ(composed.Bits, c.Bits);
        EXPECT_EQ(composed.Overlapping, c.Overlapping);
    }
}

TEST_F(GLFont, End2DPutsBackMatricesFlagsColourBlendingAndTexture) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A perspective projection and a shifted view differ plainly from the 2D matrices, so matrices
    // that were not restored can't pass by chance.
    glFrustum(-1, 1, -1, 1, 1, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(1, 2, -3);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, Textures[0]);
    glColor4f(0.25f, 0.5f, 0.75f, 1.0f);

    GLfloat projection[16], modelview[16], colour[4];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    glGetFloatv(GL_CURRENT_COLOR, colour);

    Begin2D();
    GLfloat ortho[16];
    glGetFloatv(GL_PROJECTION_MATRIX, ortho);
    // Elements 0 and 5 are the x and y scales. The window spans 2 units in GL's clip space, so one
    // pixel is 2 / ScreenWidth, and the minus sign makes y grow downwards.
    EXPECT_FLOAT_EQ(ortho[0], 2.0f / ScreenWidth);
    EXPECT_FLOAT_EQ(ortho[5], -2.0f / ScreenHeight);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST)) << "Begin2D changes no enable flag";
    // Each state set before Begin2D is now changed to something else, so that whatever End2D fails
    // to put back shows below.
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glBlendFunc(GL_ONE, GL_ZERO);
    glBindTexture(GL_TEXTURE_2D, Textures[1]);
    glColor3f(1, 0, 0);
    glTranslatef(50, 50, 0);
    End2D();

    GLfloat after[16];
    glGetFloatv(GL_PROJECTION_MATRIX, after);
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(after[i], projection[i]) << i;
    glGetFloatv(GL_MODELVIEW_MATRIX, after);
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(after[i], modelview[i]) << i;
    // The colour query fills only the first four elements; the rest still hold the matrix, so the
    // loop stops at 4.
    glGetFloatv(GL_CURRENT_COLOR, after);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(after[i], colour[i]) << i;
    GLint mode = 0, source = 0, destination = 0, bound = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    glGetIntegerv(GL_BLEND_SRC, &source);
    glGetIntegerv(GL_BLEND_DST, &destination);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(mode, GL_MODELVIEW);
    EXPECT_EQ(source, GL_SRC_ALPHA);
    EXPECT_EQ(destination, GL_ONE);
    EXPECT_EQ(static_cast<GLuint>(bound), Textures[0]);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GLFont, Begin2DPutsTheOriginAtTheTopLeftOnePixelAUnit) {
    Begin2D();
    glColor3f(1, 1, 1);
    glBegin(GL_QUADS);
    glVertex2i(10, 20);
    glVertex2i(10, 30);
    glVertex2i(40, 30);
    glVertex2i(40, 20);
    glEnd();
    End2D();
    Picture::Box box = Snapshot().LitBox();
    EXPECT_EQ(box.Left, 10);
    EXPECT_EQ(box.Top, 20);
    // The quad spans x from 10 to 40, which covers the pixels 10 to 39. The box counts its last
    // pixel in, so right and bottom are one less than the corners.
    EXPECT_EQ(box.Right, 39);
    EXPECT_EQ(box.Bottom, 29);
}

TEST_F(GLFont, PrintingATextLeavesTheCallersStateAsItWas) {
    const TGLFont font = Make(8, "Verdana", false);
    Begin2D();
    glTranslatef(10, 20, 0);
    glBindTexture(GL_TEXTURE_2D, Textures[2]);
    // The values set here and below differ from GL's defaults (modulate, always pass, reference
    // 0), so resetting to the defaults would be noticed as well as leaving the text's own
    // settings.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glAlphaFunc(GL_LESS, 0.25f);
    glTexCoord4f(0.5f, 0.25f, 0.125f, 1.0f);
    glColor4f(0.25f, 0.5f, 0.75f, 0.5f);
    glRasterPos2i(5, 30);
    // The raster position keeps the colour set before it, so from here on the raster colour and
    // the current colour differ.
    glColor4f(0.75f, 0.5f, 0.25f, 1.0f);
    // A print function that changes matrices has to switch the matrix mode. Starting from the
    // texture mode shows whether it switches back.
    glMatrixMode(GL_TEXTURE);
    GLfloat modelview[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);

    PrintText(font.ListBase, "State");
    PrintTexts(font.ListBase, {{5, 50, "Two", {1, 1, 1, 1}}, {5, 70, "Lines", {1, 1, 1, 1}}});
    // PrintTexts leaves the last text's colour current, so the colour is set again before the
    // state is read.
    glColor4f(0.75f, 0.5f, 0.25f, 1.0f);

    GLint mode = 0, bound = 0, env = 0, alphaFunc = 0;
    GLfloat alphaRef = 0, texCoord[4], colour[4], after[16];
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env);
    glGetIntegerv(GL_ALPHA_TEST_FUNC, &alphaFunc);
    glGetFloatv(GL_ALPHA_TEST_REF, &alphaRef);
    glGetFloatv(GL_CURRENT_TEXTURE_COORDS, texCoord);
    glGetFloatv(GL_CURRENT_COLOR, colour);
    glGetFloatv(GL_MODELVIEW_MATRIX, after);
    EXPECT_EQ(mode, GL_TEXTURE);
    EXPECT_EQ(bound, static_cast<GLint>(Textures[2]));
    EXPECT_EQ(env, GL_REPLACE);
    EXPECT_EQ(alphaFunc, GL_LESS);
    EXPECT_FLOAT_EQ(alphaRef, 0.25f);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
    EXPECT_EQ(std::vector<GLfloat>(texCoord, texCoord + 4),
              (std::vector<GLfloat>{0.5f, 0.25f, 0.125f, 1.0f}));
    EXPECT_EQ(std::vector<GLfloat>(colour, colour + 4),
              (std::vector<GLfloat>{0.75f, 0.5f, 0.25f, 1.0f}));
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(after[i], modelview[i]) << i;
    glMatrixMode(GL_MODELVIEW);
    End2D();
}
