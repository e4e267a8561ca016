/*
 * Encodes small JPEGs in memory with TurboJPEG from a function that gives each pixel's colour,
 * then decodes them with image::DecodeJpeg into a Dib. Pictures with known bands or ramps let the
 * checks look up stored bytes directly: rows bottom first, bytes in B, G, R order, row ends padded
 * with zeros. JPEG is lossy, so colours are compared within a tolerance, while sizes, stride and
 * padding must match exactly. Broken input has to make the decoder return false and hand back an
 * empty picture.
 */
#include "platform/image/jpeg.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

struct Rgb {
    uint8_t R, G, B;
};

// A JPEG of width x height whose pixel (x, y), counted from the top-left, is paint(x, y).
std::vector<uint8_t> EncodeJpeg(int width, int height, const std::function<Rgb(int, int)>& paint,
                                bool greyscale = false, int flags = 0) {
    std::vector<uint8_t> pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            Rgb c = paint(x, y);
            if (greyscale) {
                // A greyscale source has one byte a pixel, and green is the channel taken for it;
                // the red and blue of paint are ignored.
                pixels.push_back(c.G);
            } else {
                pixels.insert(pixels.end(), {c.R, c.G, c.B});
            }
        }
    }
    tjhandle handle = tjInitCompress();
    // Starting from a null pointer and size 0, TurboJPEG allocates the output itself. That buffer
    // has to go back through tjFree, so the bytes are copied into a vector first.
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    // The 0 after width is the pitch and means rows without padding, as the loop above lays them
    // out. Quality 100 and full colour resolution (4:4:4) keep the loss small.
    int result =
        tjCompress2(handle, pixels.data(), width, 0, height, greyscale ? TJPF_GRAY : TJPF_RGB,
                    &jpeg, &size, greyscale ? TJSAMP_GRAY : TJSAMP_444, 100, flags);
    std::vector<uint8_t> bytes;
    if (result == 0) bytes.assign(jpeg, jpeg + size);
    tjFree(jpeg);
    tjDestroy(handle);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and does not compile in a
    // function that returns one.
    EXPECT_FALSE(bytes.empty()) << "test JPEG could not be made";
    return bytes;
}

// Top third red, middle third green, bottom third blue.
Rgb Bands(int, int y, int height) {
    // With height 24, rows 0 to 7 are red, 8 to 15 green and 16 to 23 blue.
    if (y < height / 3) return {255, 0, 0};
    if (y < 2 * height / 3) return {0, 255, 0};
    return {0, 0, 255};
}

// The B, G, R bytes of pixel x of the row stored at memory row `row`.
Rgb StoredPixel(const image::Dib& dib, int x, int row) {
    // Rows start Stride bytes apart, not width * 3. At width 5 the stride is 16, so pixel 4 of row
    // 2 begins at 2 * 16 + 4 * 3 = 44.
    const uint8_t* p = dib.Bits.data() + static_cast<size_t>(row) * dib.Stride + x * 3;
    return {p[2], p[1], p[0]};
}

void ExpectNear(Rgb actual, Rgb expected, const std::string& where) {
    EXPECT_NEAR(actual.R, expected.R, 12) << where;
    EXPECT_NEAR(actual.G, expected.G, 12) << where;
    EXPECT_NEAR(actual.B, expected.B, 12) << where;
}

TEST(Jpeg, StrideRoundsRowsUpToWholeWords) {
    struct Case {
        int Width, Bits, Stride;
    };
    // Five pixels of 24 bits take 15 bytes and round up to 16; seven of 8 bits take 7 and round up
    // to 8. Widths 4, 32 and 96 already fill whole words and must not grow.
    for (Case c :
         {Case{1, 24, 4}, Case{2, 24, 8}, Case{3, 24, 12}, Case{4, 24, 12}, Case{5, 24, 16},
          Case{32, 24, 96}, Case{96, 24, 288}, Case{7, 8, 8}, Case{3, 32, 12}}) {
        EXPECT_EQ(image::DibStride(c.Width, c.Bits), c.Stride) << c.Width << "x" << c.Bits;
    }
}

TEST(Jpeg, DecodesToBottomUpBgrRowsPaddedToFourBytes) {
    const int height = 24;
    // These widths need every possible padding: 8 needs none, 1, 5 and 13 need one byte, 2 needs
    // two, 3 and 7 need three.
    for (int width : {1, 2, 3, 5, 7, 8, 13}) {
        std::vector<uint8_t> jpeg =
            EncodeJpeg(width, height, [&](int x, int y) { return Bands(x, y, height); });
        image::Dib dib;
        ASSERT_TRUE(image::DecodeJpeg(jpeg.data(), jpeg.size(), dib)) << width;
        EXPECT_EQ(dib.Width, width);
        EXPECT_EQ(dib.Height, height);
        EXPECT_EQ(dib.BitsPerPixel, 24);
        EXPECT_EQ(dib.Stride % 4, 0);
        EXPECT_GE(dib.Stride, width * 3);
        // Together with the two checks above this leaves a single right value: for width 7 the
        // stride must be a multiple of 4 from 21 to 24, which is 24.
        EXPECT_LT(dib.Stride, width * 3 + 4);
        // Fatal on a mismatch, since the reads below index the buffer by stride and height.
        ASSERT_EQ(dib.Bits.size(), static_cast<size_t>(dib.Stride) * height);
        std::string where = "width " + std::to_string(width);
        // The first row in memory is the picture's bottom row (blue), the last its top (red).
        ExpectNear(StoredPixel(dib, width - 1, 0), {0, 0, 255}, where + " bottom row");
        // Memory row 12 of 24 is picture row 11 from the top, inside the green band.
        ExpectNear(StoredPixel(dib, 0, height / 2), {0, 255, 0}, where + " middle row");
        ExpectNear(StoredPixel(dib, width - 1, height - 1), {255, 0, 0}, where + " top row");
        for (int row = 0; row < height; ++row) {
            for (int pad = width * 3; pad < dib.Stride; ++pad) {
                EXPECT_EQ(dib.Bits[static_cast<size_t>(row) * dib.Stride + pad], 0) << where;
            }
        }
    }
}

TEST(Jpeg, GreyscalePictureComesOutWithEqualBlueGreenRed) {
    std::vector<uint8_t> jpeg = EncodeJpeg(
        16, 16,
        [](int x, int) {
            // The ramp runs from 0 to 240, so it still fits in a byte.
            return Rgb{0, static_cast<uint8_t>(x * 16), 0};
        },
        true);
    image::Dib dib;
    ASSERT_TRUE(image::DecodeJpeg(jpeg.data(), jpeg.size(), dib));
    EXPECT_EQ(dib.BitsPerPixel, 24);
    for (int row = 0; row < 16; ++row) {
        for (int x = 0; x < 16; ++x) {
            Rgb p = StoredPixel(dib, x, row);
            EXPECT_EQ(p.R, p.G);
            EXPECT_EQ(p.G, p.B);
        }
    }
    // The outer columns were painted 240 apart; asking for more than 200 leaves room for coding
    // loss.
    EXPECT_GT(StoredPixel(dib, 15, 3).G, StoredPixel(dib, 0, 3).G + 200);
}

TEST(Jpeg, ProgressivePictureDecodes) {
    const int height = 30;
    std::vector<uint8_t> jpeg = EncodeJpeg(
        20, height, [&](int x, int y) { return Bands(x, y, height); }, false, TJFLAG_PROGRESSIVE);
    image::Dib dib;
    ASSERT_TRUE(image::DecodeJpeg(jpeg.data(), jpeg.size(), dib));
    EXPECT_EQ(dib.Width, 20);
    EXPECT_EQ(dib.Height, height);
    ExpectNear(StoredPixel(dib, 10, 0), {0, 0, 255}, "bottom row");
    ExpectNear(StoredPixel(dib, 10, height - 1), {255, 0, 0}, "top row");
}

TEST(Jpeg, BytesThatAreNotACompleteJpegFailAndLeaveNoPicture) {
    std::vector<uint8_t> good = EncodeJpeg(64, 64, [](int x, int y) {
        // 63 * 4 = 252, so neither ramp wraps round within the 64 pixels.
        return Rgb{uint8_t(x * 4), uint8_t(y * 4), 9};
    });
    std::vector<uint8_t> text = {'n', 'o', 't', ' ', 'a', ' ', 'j', 'p', 'e', 'g'};
    std::vector<uint8_t> startMarkerOnly = {0xFF, 0xD8};
    std::vector<uint8_t> headerOnly(good.begin(), good.begin() + good.size() / 8);
    std::vector<uint8_t> cutInHalf(good.begin(), good.begin() + good.size() / 2);
    std::vector<uint8_t> badMarkers = good;
    // Starts at byte 2 to keep the start marker FF D8, so the decoder has to fail on what follows
    // it.
    for (size_t i = 2; i < 40 && i < badMarkers.size(); ++i) badMarkers[i] = 0xFF;

    struct Case {
        const char* Name;
        const std::vector<uint8_t>* Bytes;
    };
    for (Case c : {Case{"text", &text}, Case{"start marker only", &startMarkerOnly},
                   Case{"header only", &headerOnly}, Case{"cut in half", &cutInHalf},
                   Case{"bad markers", &badMarkers}}) {
        image::Dib dib;
        // Filled beforehand, so the checks below fail if DecodeJpeg returns false but leaves the
        // old picture in place.
        dib.Width = 7;
        dib.Bits.assign(10, 1);
        EXPECT_FALSE(image::DecodeJpeg(c.Bytes->data(), c.Bytes->size(), dib)) << c.Name;
        EXPECT_EQ(dib.Width, 0) << c.Name;
        EXPECT_EQ(dib.Height, 0) << c.Name;
        EXPECT_TRUE(dib.Bits.empty()) << c.Name;
    }
}

TEST(Jpeg, NoBytesFail) {
    image::Dib dib;
    uint8_t byte = 0xFF;
    // A null pointer with a length and a real pointer with length 0 are each enough to fail.
    EXPECT_FALSE(image::DecodeJpeg(nullptr, 100, dib));
    EXPECT_FALSE(image::DecodeJpeg(&byte, 0, dib));
    EXPECT_TRUE(dib.Bits.empty());
}

}  // namespace
