/*
 * Checks that ConvertBitmap turns padded blue-green-red rows into packed red-green-blue ones
 * without reordering the rows, and that it refuses bitmaps it cannot read. Both tests start from
 * MakeBitmap, whose colours encode each pixel's position, so a swapped channel or a shifted row
 * shows up as a wrong number. The refusal test then spoils one property of such a bitmap at a
 * time.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "resources/textures.h"

namespace {

// A bitmap whose pixel (x, stored row y) is B = x, G = y, R = 100 + x + y; the row
// padding holds 0xEE so that copying it would show.
TBitmap MakeBitmap(int width, int height) {
    TBitmap bitmap;
    bitmap.Width = width;
    bitmap.Height = height;
    bitmap.BitsPixel = 24;
    // Rows are rounded up to a multiple of 4 bytes: width 5 needs 15 and takes 16, width 4 needs
    // 12 and takes 12.
    bitmap.WidthBytes = (width * 3 + 3) / 4 * 4;
    bitmap.Bits.assign(static_cast<size_t>(bitmap.WidthBytes) * height, 0xEE);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* p = bitmap.Bits.data() + y * bitmap.WidthBytes + x * 3;
            p[0] = static_cast<uint8_t>(x);
            p[1] = static_cast<uint8_t>(y);
            p[2] = static_cast<uint8_t>(100 + x + y);
        }
    }
    return bitmap;
}

TEST(ConvertBitmap, GivesPackedRedGreenBlueRowsInTheBitmapsBottomUpOrder) {
    // Widths 1 to 4 give 1, 2, 3 and 0 bytes of padding, so every possible amount is covered.
    for (int width : {1, 2, 3, 4, 5, 6, 7, 32}) {
        const int height = 3;
        TBitmap bitmap = MakeBitmap(width, height);
        std::vector<uint8_t> pixels;
        ASSERT_TRUE(ConvertBitmap(bitmap, pixels)) << width;
        ASSERT_EQ(pixels.size(), static_cast<size_t>(width) * height * 3) << width;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const uint8_t* p = pixels.data() + (y * width + x) * 3;
                EXPECT_EQ(p[0], 100 + x + y) << "red, width " << width;
                EXPECT_EQ(p[1], y) << "green is the stored row, width " << width;
                EXPECT_EQ(p[2], x) << "blue, width " << width;
            }
        }
    }
}

TEST(ConvertBitmap, RefusesBitmapsWithoutTwentyFourBitPixels) {
    TBitmap notTwentyFour = MakeBitmap(4, 4);
    notTwentyFour.BitsPixel = 32;
    TBitmap noPixels = MakeBitmap(4, 4);
    noPixels.Bits.clear();
    TBitmap shortPixels = MakeBitmap(5, 4);
    // A 5 by 4 bitmap holds 64 bytes. The one cut off is padding of the last row, so even that
    // much missing must be refused.
    shortPixels.Bits.resize(shortPixels.Bits.size() - 1);
    TBitmap empty;

    for (const TBitmap* bitmap : {&notTwentyFour, &noPixels, &shortPixels, &empty}) {
        // Filled beforehand so that a refusal has to clear the output, not just leave it alone.
        std::vector<uint8_t> pixels = {1, 2, 3};
        EXPECT_FALSE(ConvertBitmap(*bitmap, pixels));
        EXPECT_TRUE(pixels.empty());
    }
}

}  // namespace
