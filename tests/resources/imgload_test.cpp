/*
 * Loads JPEG resources by id into 24-bit bitmaps and checks the pixels together with the
 * description that comes with them. LoadResourceBitmap fills an info and a bitmap handed in by the
 * test, while LoadBitmapResource returns the bitmap and leaves its description in the shared
 * ImageInfo. Expected sizes come from a table; the stream's address and length are compared with
 * what res::FindResource reports. The failure tests use a missing id, a hidden resource and one
 * that is no JPEG, and expect no bitmap; where they look at the info, they expect it cleared.
 */
#include "resources/imgload.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "picture.h"
#include "platform/res/res.h"

namespace {

struct ImageCase {
    int Id;
    int Width;
    int Height;
};

const ImageCase Images[] = {
    {8208, 32, 32}, {8224, 128, 128}, {8240, 192, 192}, {8256, 128, 32}, {8272, 96, 96},
};

// A HIMETRIC unit is 0.01 mm, so an inch has 2540, and the pixels are taken at 96 to the inch. 32
// pixels give 846.67, rounded to 847; 96 give exactly 2540.
int32_t Himetric(int pixels) { return static_cast<int32_t>(std::lround(pixels * 2540.0 / 96)); }

// True when the JPEG bytes hold the start-of-frame marker `marker` (0xC0 baseline,
// 0xC2 progressive); components receives its component count.
bool HasFrameMarker(const res::Resource& r, uint8_t marker, int& components) {
    // The component count lies 9 bytes after the 0xFF: two marker bytes, two of length, one of
    // precision, two each of height and width. Adding 9 to i, instead of subtracting it from the
    // unsigned Size, means a resource under ten bytes skips the loop rather than wrapping round.
    for (size_t i = 0; i + 9 < r.Size; ++i) {
        if (r.Data[i] == 0xFF && r.Data[i + 1] == marker) {
            components = r.Data[i + 9];
            return true;
        }
    }
    return false;
}

TEST(Imgload, EachImageLoadsAsA24BitBitmapOfItsStatedSize) {
    for (const ImageCase& c : Images) {
        TImageInfo info;
        std::unique_ptr<TBitmap> bitmap;
        ASSERT_TRUE(LoadResourceBitmap(info, c.Id, bitmap)) << c.Id;
        ASSERT_TRUE(bitmap) << c.Id;
        EXPECT_EQ(bitmap->Width, c.Width) << c.Id;
        EXPECT_EQ(bitmap->Height, c.Height) << c.Id;
        EXPECT_EQ(bitmap->BitsPixel, 24) << c.Id;
        // 3 x width is a multiple of 4 for all five, so the rows carry no padding.
        EXPECT_EQ(bitmap->WidthBytes, c.Width * 3) << c.Id;
        EXPECT_EQ(bitmap->Bits.size(), static_cast<size_t>(c.Width) * c.Height * 3) << c.Id;

        res::Resource resource;
        ASSERT_TRUE(res::FindResource(c.Id, resource));
        EXPECT_EQ(info.PixelWidth, c.Width) << c.Id;
        EXPECT_EQ(info.PixelHeight, c.Height) << c.Id;
        EXPECT_EQ(info.HimetricWidth, Himetric(c.Width)) << c.Id;
        EXPECT_EQ(info.HimetricHeight, Himetric(c.Height)) << c.Id;
        EXPECT_EQ(info.PicType, PICTYPE_BITMAP) << c.Id;
        EXPECT_EQ(info.ImageSize, c.Width * c.Height * 3) << c.Id;
        EXPECT_EQ(info.StreamSize, static_cast<int32_t>(resource.Size)) << c.Id;
        // Data must be the resource's own address, not that of a copy.
        EXPECT_EQ(info.Data, resource.Data) << c.Id;
        // The unique_ptr owns the bitmap, so this handle is good only as long as the bitmap lives.
        EXPECT_EQ(info.Handle, bitmap.get()) << c.Id;
    }
}

TEST(Imgload, StarSpriteIsAGreyscaleJpegThatLoadsAsTwentyFourBits) {
    res::Resource resource;
    ASSERT_TRUE(res::FindResource(8208, resource));
    int components = 0;
    ASSERT_TRUE(HasFrameMarker(resource, 0xC0, components));
    EXPECT_EQ(components, 1);

    std::unique_ptr<TBitmap> bitmap = LoadBitmapResource(8208);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->BitsPixel, 24);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            // A spread of 0 means R, G and B are equal, which is how one grey component must come
            // out in three channels.
            Rgb p = PicturePixel(*bitmap, x, y);
            ASSERT_EQ(p.Spread(), 0) << x << "," << y;
        }
    }
}

TEST(Imgload, ButtonsImageIsAProgressiveJpegThatLoads) {
    res::Resource resource;
    ASSERT_TRUE(res::FindResource(8240, resource));
    int components = 0;
    EXPECT_TRUE(HasFrameMarker(resource, 0xC2, components));
    EXPECT_EQ(components, 3);
    std::unique_ptr<TBitmap> bitmap = LoadBitmapResource(8240);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->Width, 192);
}

TEST(Imgload, AnIdThatNamesNoResourceFailsAndLeavesNoBitmap) {
    TImageInfo info;
    std::unique_ptr<TBitmap> bitmap;
    ASSERT_TRUE(LoadResourceBitmap(info, 8224, bitmap));  // info and bitmap now filled

    // Reusing the filled pair shows that a failed load wipes old results instead of leaving the
    // previous image in place.
    EXPECT_FALSE(LoadResourceBitmap(info, 8209, bitmap));
    EXPECT_FALSE(bitmap);
    EXPECT_EQ(info.PixelWidth, 0);
    EXPECT_EQ(info.HimetricWidth, 0);
    EXPECT_EQ(info.PicType, 0u);
    EXPECT_EQ(info.StreamSize, 0);
    EXPECT_EQ(info.Data, nullptr);
    EXPECT_EQ(info.Handle, nullptr);
}

TEST(Imgload, AHiddenResourceFails) {
    res::HideResource(8256, true);
    std::unique_ptr<TBitmap> bitmap = LoadBitmapResource(8256);
    // The resource is shown again before the first check, so the hidden state cannot leak into
    // later tests.
    res::HideResource(8256, false);
    EXPECT_FALSE(bitmap);
    EXPECT_TRUE(LoadBitmapResource(8256));
}

TEST(Imgload, AResourceThatIsNotAJpegFailsCleanly) {
    res::Resource text;
    ASSERT_TRUE(res::FindResource(8192, text)) << "the help text is a resource that is no JPEG";
    TImageInfo info;
    std::unique_ptr<TBitmap> bitmap;
    EXPECT_FALSE(LoadResourceBitmap(info, 8192, bitmap));
    EXPECT_FALSE(bitmap);
    EXPECT_EQ(info.Handle, nullptr);
    EXPECT_EQ(info.PicType, 0u);
}

TEST(Imgload, TheWrapperLoadsIntoTheSharedImageInfo) {
    // Earlier tests in the same process may have filled this global, so it starts from a blank
    // state.
    ImageInfo = TImageInfo();
    std::unique_ptr<TBitmap> bitmap = LoadBitmapResource(8272);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(ImageInfo.PixelWidth, 96);
    EXPECT_EQ(ImageInfo.Handle, bitmap.get());

    EXPECT_FALSE(LoadBitmapResource(8999));
    EXPECT_EQ(ImageInfo.PixelWidth, 0);
}

}  // namespace

// The help text is stored as the program always had it: every line ends in CR LF.
TEST(Resources, EveryLineOfTheHelpTextEndsInCrLf) {
    res::Resource resource;
    ASSERT_TRUE(res::FindResource(8192, resource));
    const std::string text(reinterpret_cast<const char*>(resource.Data), resource.Size);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
        EXPECT_TRUE(at > 0 && text[at - 1] == '\r') << "line feed without CR at byte " << at;
}
