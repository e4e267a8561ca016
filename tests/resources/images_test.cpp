// What the regions of the five images hold, read at the texture coordinates the
// drawing code uses (t = 0 is the picture's bottom row).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "picture.h"
#include "resources/imgload.h"

namespace {

// Uses EXPECT because GoogleTest's ASSERT macros need a function returning void. A failed load
// therefore still returns null, and the tests assert the pointer before using it.
std::unique_ptr<TBitmap> Load(int id) {
    std::unique_ptr<TBitmap> bitmap = LoadBitmapResource(id);
    EXPECT_TRUE(bitmap) << id;
    return bitmap;
}

// The leading channel must beat both others by a margin, so greys and mixed colours fail: (100,
// 170, 100) is green, (120, 170, 100) is not.
bool IsGreen(Rgb p) { return p.G > p.R + 60 && p.G > p.B + 60; }
bool IsRed(Rgb p) { return p.R > p.G + 80 && p.R > p.B + 80; }
bool IsWhite(Rgb p) { return p.R > 225 && p.G > 225 && p.B > 225; }

// ---- Star sprite ---------------------------------------------------------------------

TEST(StarImage, IsABrightFourPointedSparkleFadingToBlack) {
    auto star = Load(8208);
    ASSERT_TRUE(star);
    // The middle of a 32-pixel picture falls between pixels 15 and 16, so both are read.
    EXPECT_GT(PicturePixel(*star, 16, 16).R, 235);
    EXPECT_GT(PicturePixel(*star, 15, 15).R, 235);
    for (int i = 0; i < 32; ++i) {  // the outermost ring adds nothing under the blend
        EXPECT_LT(PicturePixel(*star, i, 0).R, 12) << i;
        EXPECT_LT(PicturePixel(*star, i, 31).R, 12) << i;
        EXPECT_LT(PicturePixel(*star, 0, i).R, 12) << i;
        EXPECT_LT(PicturePixel(*star, 31, i).R, 12) << i;
    }
    // Ten pixels from the centre, the four points stand far above the diagonals.
    int diagonal = PicturePixel(*star, 9, 9).R;
    // Measured to pixel centres, (9, 9) is about 9.2 from the middle and these four about 9.5. The
    // difference in brightness thus comes from the shape, not from the distance.
    for (auto [x, y] : {std::pair{16, 6}, {16, 25}, {6, 16}, {25, 16}}) {
        EXPECT_GT(PicturePixel(*star, x, y).R, diagonal + 30) << x << "," << y;
    }
}

// ---- Panel atlas ---------------------------------------------------------------------

TEST(PanelAtlas, CentreBlockIsPlainPanelGrey) {
    auto atlas = Load(8224);
    ASSERT_TRUE(atlas);
    int count = 0;
    // On the 128-pixel atlas this is columns 16 to 31 and, counted from the top, rows 96 to 111.
    // The count of 16 * 16 = 256 below proves that the checks inside really ran on the whole
    // block.
    ForEachTexel(*atlas, 0.125, 0.125, 0.25, 0.25, [&](Rgb p) {
        ++count;
        EXPECT_LT(p.Spread(), 24);
        // Sum adds the three channels, so the limits are an average of 100 and 170 per channel.
        EXPECT_GT(p.Sum(), 3 * 100);
        EXPECT_LT(p.Sum(), 3 * 170);
    });
    EXPECT_EQ(count, 256);
}

// The pieces are stretched along their length, where a change of colour would show as a smear.
TEST(PanelAtlas, BorderPiecesStayTheSameAlongTheirStretchedLength) {
    auto atlas = Load(8224);
    ASSERT_TRUE(atlas);
    // Left and right edges: each column is one colour from row 16 to 112.
    for (int x : {0, 1, 2, 5, 8, 12, 15, 112, 115, 120, 125, 127}) {
        Rgb first = PicturePixel(*atlas, x, 16);
        for (int y = 16; y < 112; ++y) {
            Rgb p = PicturePixel(*atlas, x, y);
            // Compared with the first pixel and not the neighbour, so a slow drift cannot slip
            // through in small steps.
            ASSERT_NEAR(p.Sum(), first.Sum(), 12) << x << "," << y;
        }
    }
    // Top and bottom edges: each row is one colour from column 16 to 112.
    for (int y : {0, 1, 3, 8, 15, 112, 118, 124, 127}) {
        Rgb first = PicturePixel(*atlas, 16, y);
        for (int x = 16; x < 112; ++x) {
            Rgb p = PicturePixel(*atlas, x, y);
            ASSERT_NEAR(p.Sum(), first.Sum(), 12) << x << "," << y;
        }
    }
    // The border's inner side meets the centre grey without a seam.
    Rgb inner = PicturePixel(*atlas, 15, 100), centre = PicturePixel(*atlas, 20, 100);
    // Column 15 is the last of the border and column 20 lies within the centre block, which row
    // 100 crosses.
    EXPECT_NEAR(inner.Sum(), centre.Sum(), 12);
}

TEST(PanelAtlas, FrameHasALightRimAndRoundedBlackCorners) {
    auto atlas = Load(8224);
    ASSERT_TRUE(atlas);
    EXPECT_LT(PicturePixel(*atlas, 0, 0).Sum(), 30);
    EXPECT_LT(PicturePixel(*atlas, 127, 127).Sum(), 30);
    Rgb rim = PicturePixel(*atlas, 1, 64), grey = PicturePixel(*atlas, 10, 64);
    EXPECT_GT(rim.Sum(), grey.Sum() + 90);
}

TEST(PanelAtlas, HelpButtonLiesNearTheTopWithItsLettering) {
    auto atlas = Load(8224);
    ASSERT_TRUE(atlas);
    int whiteInButton = 0, whiteElsewhere = 0;
    // Adds 1 for a white texel and 0 otherwise. The region is columns 16 to 63 and rows 16 to 37
    // from the top, the left part of the header.
    ForEachTexel(*atlas, 0.125, 0.703125, 0.5, 0.875, [&](Rgb p) { whiteInButton += IsWhite(p); });
    // Rows 42 to 111 from the top: the footer box, both bars and the centre block, but not the
    // header.
    ForEachTexel(*atlas, 0.125, 0.125, 0.875, 0.671875,
                 [&](Rgb p) { whiteElsewhere += IsWhite(p); });
    EXPECT_GT(whiteInButton, 40);
    EXPECT_EQ(whiteElsewhere, 0);
    // The button's slanted edge: its top ends further left than its lower part.
    Rgb top = PicturePixel(*atlas, 58, 20), lower = PicturePixel(*atlas, 58, 33);
    // Both samples are in column 58: row 20 is already outside the button, row 33 still on it.
    EXPECT_LT(top.Sum(), 40);
    EXPECT_GT(lower.Sum(), 150);
}

TEST(PanelAtlas, HeaderMiddleIsTheSameAcrossItsStretchedColumns) {
    auto atlas = Load(8224);
    ASSERT_TRUE(atlas);
    // Columns 64 to 87 can be stretched to any header width because each row has one colour across
    // them.
    for (int y = 16; y < 38; ++y) {
        Rgb first = PicturePixel(*atlas, 64, y);
        for (int x = 64; x < 88; ++x)
            ASSERT_NEAR(PicturePixel(*atlas, x, y).Sum(), first.Sum(), 12);
    }
}

TEST(PanelAtlas, FooterBoxIsDarkWithAnOutline) {
    auto atlas = Load(8224);
    ASSERT_TRUE(atlas);
    // The averaged area stays clear of the outline, which is sampled at row 44. The lower limit
    // below keeps the box from being plain black.
    Rgb inside = AverageTexel(*atlas, 0.2, 0.53, 0.8, 0.64);
    EXPECT_LT(inside.Sum(), 3 * 50);
    EXPECT_GT(inside.Sum(), 3 * 8);
    Rgb outline = PicturePixel(*atlas, 64, 44);
    EXPECT_GT(outline.Sum(), inside.Sum() + 120);
    // Starts at row 42, so the outline rows must be even along the stretched columns too, not just
    // the inside.
    for (int y = 42; y < 64; ++y) {
        Rgb first = PicturePixel(*atlas, 48, y);
        for (int x = 48; x < 80; ++x)
            ASSERT_NEAR(PicturePixel(*atlas, x, y).Sum(), first.Sum(), 12);
    }
}

TEST(PanelAtlas, GreenBarRowsAreGreen) {
    auto atlas = Load(8224);
    ASSERT_TRUE(atlas);
    int count = 0;
    // Texture rows 48 to 59 from the bottom, which are picture rows 68 to 79 from the top. The
    // pixel reads below use the latter.
    ForEachTexel(*atlas, 0.125, 0.375, 0.875, 0.46875, [&](Rgb p) {
        ++count;
        EXPECT_TRUE(IsGreen(p)) << p.R << "," << p.G << "," << p.B;
    });
    EXPECT_EQ(count, 96 * 12);
    // A lighter 2-pixel border around a darker middle.
    EXPECT_GT(PicturePixel(*atlas, 64, 68).G, PicturePixel(*atlas, 64, 74).G + 40);
    // Column 16 is the bar's left end, so this tests the side border; the line before tests the
    // upper one.
    EXPECT_GT(PicturePixel(*atlas, 16, 74).G, PicturePixel(*atlas, 64, 74).G + 40);
}

TEST(PanelAtlas, RedBarRowsAreARedGradient) {
    auto atlas = Load(8224);
    ASSERT_TRUE(atlas);
    int count = 0;
    // Picture rows 80 to 87, directly below the green bar.
    ForEachTexel(*atlas, 0.125, 0.3125, 0.875, 0.375, [&](Rgb p) {
        ++count;
        EXPECT_TRUE(IsRed(p)) << p.R << "," << p.G << "," << p.B;
    });
    EXPECT_EQ(count, 96 * 8);
    // The gradient runs two ways: row 84 is brighter than the bar's top row 80, and the right end
    // is brighter than the left.
    EXPECT_GT(PicturePixel(*atlas, 64, 84).R, PicturePixel(*atlas, 64, 80).R + 40);
    EXPECT_GT(PicturePixel(*atlas, 110, 84).R, PicturePixel(*atlas, 18, 84).R + 30);
}

// ---- Transport buttons ---------------------------------------------------------------

// Average of the disc around the symbol of cell (column, k), k as the panel picks rows:
// 0 active, 1 hover, 2 normal, k = 0 at t = 0.
Rgb ButtonDisc(const TBitmap& buttons, int column, int k) {
    long r = 0, g = 0, b = 0, n = 0;
    // Picture rows count from the top but k counts from the bottom, hence the flip: k = 0 gives cy
    // = 159, k = 1 gives 95 and k = 2 gives 31.
    int cx = column * 64 + 32, cy = 191 - (k * 64 + 32);
    for (int y = cy - 26; y <= cy + 26; ++y) {
        for (int x = cx - 26; x <= cx + 26; ++x) {
            double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            // Keeps a ring around the middle, so that neither the bright symbol nor the black
            // outside the button colours the average.
            if (d < 16 || d > 23) continue;
            Rgb p = PicturePixel(buttons, x, y);
            r += p.R, g += p.G, b += p.B, ++n;
        }
    }
    return {static_cast<int>(r / n), static_cast<int>(g / n), static_cast<int>(b / n)};
}

TEST(ButtonsImage, ActiveRowAtTheBottomIsGreenAndTheOthersBlue) {
    auto buttons = Load(8240);
    ASSERT_TRUE(buttons);
    for (int column = 0; column < 3; ++column) {
        Rgb active = ButtonDisc(*buttons, column, 0);
        Rgb hover = ButtonDisc(*buttons, column, 1);
        Rgb normal = ButtonDisc(*buttons, column, 2);
        std::string where = "column " + std::to_string(column);
        EXPECT_GT(active.G, active.B + 40) << where;
        EXPECT_GT(active.G, active.R + 40) << where;
        EXPECT_GT(hover.B, hover.G + 30) << where;
        EXPECT_GT(normal.B, normal.G + 30) << where;
        // Hover and normal are both blue, so brightness is what tells them apart.
        EXPECT_GT(hover.Sum(), normal.Sum() + 30) << where;
    }
}

TEST(ButtonsImage, CellsAreRoundButtonsOnBlackWithABrightSymbol) {
    auto buttons = Load(8240);
    ASSERT_TRUE(buttons);
    for (int column = 0; column < 3; ++column) {
        for (int row = 0; row < 3; ++row) {
            int left = column * 64, top = row * 64;
            std::string where = std::to_string(column) + "," + std::to_string(row);
            // The four corners of the 64-pixel cell, and (3, 3), about 40 pixels from the middle
            // and so outside any circle that fits the cell. A square button with a thin black
            // margin would fail there.
            for (auto [dx, dy] : {std::pair{0, 0}, {63, 0}, {0, 63}, {63, 63}, {3, 3}}) {
                EXPECT_LT(PicturePixel(*buttons, left + dx, top + dy).Sum(), 24) << where;
            }
            Rgb symbol = PicturePixel(*buttons, left + 32, top + 32);
            if (column == 1) symbol = PicturePixel(*buttons, left + 26, top + 32);  // a bar
            EXPECT_GT(symbol.Sum(), 3 * 160) << where;
        }
    }
}

// ---- Speaker icons -------------------------------------------------------------------

struct IconStats {
    // Totals over a whole icon, not averages, so they compare fairly only between icons of equal
    // size.
    long Brightness = 0;
    int RedPixels = 0;
};

// Icon m as the panel indexes it: s from m/4 to (m + 1)/4.
IconStats SpeakerIcon(const TBitmap& speaker, int m) {
    IconStats stats;
    // Icon 1, for example, covers s from 0.25 to 0.5, which is columns 32 to 63, at full height.
    ForEachTexel(speaker, m / 4.0, 0, (m + 1) / 4.0, 1, [&](Rgb p) {
        stats.Brightness += p.Sum();
        stats.RedPixels += p.R > 170 && p.G < 130 && p.B < 130;
    });
    return stats;
}

TEST(SpeakerImage, HoldsSpeakerLitSpeakerCrossedOutAndLitCrossedOut) {
    auto speaker = Load(8256);
    ASSERT_TRUE(speaker);
    // The order is fixed by the index: adding 1 gives the lit form, adding 2 the crossed-out one.
    IconStats on = SpeakerIcon(*speaker, 0), onLit = SpeakerIcon(*speaker, 1);
    IconStats muted = SpeakerIcon(*speaker, 2), mutedLit = SpeakerIcon(*speaker, 3);
    EXPECT_EQ(on.RedPixels, 0);
    EXPECT_EQ(onLit.RedPixels, 0);
    EXPECT_GT(muted.RedPixels, 20);
    EXPECT_GT(mutedLit.RedPixels, 20);
    // At least 30 % brighter. Multiplying before dividing keeps the integer arithmetic from
    // rounding the factor down to 1.
    EXPECT_GT(onLit.Brightness, on.Brightness * 13 / 10);
    EXPECT_GT(mutedLit.Brightness, muted.Brightness * 13 / 10);
    // The icons stand apart on black.
    for (int x : {0, 31, 32, 63, 64, 95, 96, 127}) {
        // These are the first and last columns of the four 32-pixel icons, so neighbours do not
        // bleed into each other when one is drawn.
        for (int y = 0; y < 32; ++y) EXPECT_LT(PicturePixel(*speaker, x, y).Sum(), 40) << x;
    }
}

// ---- Volume fill ---------------------------------------------------------------------

TEST(VolumeImage, LeftHalfIsStripedFromGreenAtLowVolumeToRedAtFull) {
    auto volume = Load(8272);
    ASSERT_TRUE(volume);
    // The level quad maps t = 1 to 0 % and t = 0 to 100 %.
    EXPECT_TRUE(IsGreen(TexturePixel(*volume, 0.25, 0.97)));
    // t = 0.6 is a volume of 40 %, which still has to be green.
    EXPECT_TRUE(IsGreen(TexturePixel(*volume, 0.25, 0.6)));
    Rgb full = AverageTexel(*volume, 0.1, 0.0, 0.4, 0.05);
    EXPECT_GT(full.R, full.G + 60);
    int changes = 0;
    // Column 24 runs through the striped half. The loop counts how often it passes between lit and
    // dark, starting from the state of the top row.
    bool wasLit = PicturePixel(*volume, 24, 0).Sum() > 200;
    for (int y = 1; y < 96; ++y) {
        bool lit = PicturePixel(*volume, 24, y).Sum() > 200;
        changes += lit != wasLit;
        wasLit = lit;
    }
    // Eight lit segments have seven gaps between them, and each gap is one change to dark and one
    // back: 14.
    EXPECT_GE(changes, 14);  // eight segments and the gaps between them
}

TEST(VolumeImage, RightHalfIsAPlainGreenGradient) {
    auto volume = Load(8272);
    ASSERT_TRUE(volume);
    // The limits scale with the red value, so they also hold for dark texels, where the fixed
    // margin of IsGreen would fail: with no red, a green of 4 is enough.
    ForEachTexel(*volume, 0.5, 0, 1, 1, [&](Rgb p) {
        EXPECT_GE(p.G, 2 * p.R + 4);
        EXPECT_GE(p.G, p.B + 4);
    });
    // Small steps between neighbouring rows rule out the stripes of the left half.
    for (int y = 1; y < 96; ++y) {
        EXPECT_NEAR(PicturePixel(*volume, 72, y).Sum(), PicturePixel(*volume, 72, y - 1).Sum(), 8)
            << y;
    }
    // Without this a single flat colour would pass the step check above.
    EXPECT_NE(PicturePixel(*volume, 72, 2).G, PicturePixel(*volume, 72, 93).G);
}

}  // namespace
