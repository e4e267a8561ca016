// The texture set in a real rendering context (Mesa on the test's virtual display).
#include "resources/textures.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <vector>

#include "platform/res/res.h"
#include "support/gl_context.h"

namespace {

// Gives each test its own GL context. Textures is global and outlives the fixture object, so the
// teardown has to empty it for the next test.
class TextureSet : public ::testing::Test {
protected:
    void SetUp() override { context = std::make_unique<GLTestContext>(); }
    // Runs after a failed ASSERT too, so a resource hidden by a test comes back. The textures go
    // before the context because deleting them needs a current one.
    void TearDown() override {
        res::HideResource(8256, false);
        DeleteTextures();
        context.reset();
    }

    struct Level {
        int Width = 0, Height = 0;
    };
    // Leaves the texture bound, and callers rely on that: ReadTexture and the filter queries read
    // whatever is bound. Binding a name that was only generated also turns it into a texture
    // object, so glIsTexture has to be asked before this is called.
    static Level LevelSize(uint32_t name, int level) {
        Level size;
        glBindTexture(GL_TEXTURE_2D, name);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &size.Width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &size.Height);
        return size;
    }

    // Level 0 of a texture as RGB rows, t = 0 first.
    static std::vector<uint8_t> ReadTexture(uint32_t name, Level& size) {
        size = LevelSize(name, 0);
        std::vector<uint8_t> texels(static_cast<size_t>(size.Width) * size.Height * 3);
        // Keeps rows at exactly width * 3 bytes, the layout that the buffer size and Texel assume.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
        return texels;
    }

    // Coordinates must be at least 0 and below 1, since 1 would step past the row or the buffer.
    // In a 128 x 128 texture, (0.5, 0.34) becomes column 64, row 43, at byte (43 * 128 + 64) * 3 =
    // 16704.
    static const uint8_t* Texel(const std::vector<uint8_t>& texels, Level size, double s,
                                double t) {
        int x = static_cast<int>(s * size.Width), y = static_cast<int>(t * size.Height);
        return texels.data() + (static_cast<size_t>(y) * size.Width + x) * 3;
    }

    std::unique_ptr<GLTestContext> context;
};

TEST_F(TextureSet, InitTexturesBuildsFiveMipmappedTexturesAtPowerOfTwoSizes) {
    ASSERT_TRUE(InitTextures());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // Levels counts the halvings of the longer side down to 1, base included: 128 x 32 takes 128,
    // 64, 32, 16, 8, 4, 2, 1, which is 8, with the height staying at 1 from level 5 on.
    struct Expected {
        int Width, Height, Levels;
    };
    // 192 and 96 are scaled up to the next power of two by the mipmap builder.
    const Expected expected[TextureCount] = {
        {32, 32, 6}, {128, 128, 8}, {256, 256, 9}, {128, 32, 8}, {128, 128, 8}};
    // A set drops duplicates, so its size shows that no two entries share a name.
    std::set<uint32_t> names;
    for (int i = 0; i < TextureCount; ++i) {
        ASSERT_NE(Textures[i], 0u);
        names.insert(Textures[i]);
        EXPECT_TRUE(glIsTexture(Textures[i])) << i;
        Level base = LevelSize(Textures[i], 0);
        EXPECT_EQ(base.Width, expected[i].Width) << i;
        EXPECT_EQ(base.Height, expected[i].Height) << i;
        Level last = LevelSize(Textures[i], expected[i].Levels - 1);
        EXPECT_EQ(last.Width, 1) << "the smallest mipmap of " << i;
        EXPECT_EQ(last.Height, 1) << "the smallest mipmap of " << i;
        GLint minFilter = 0, magFilter = 0;
        // These queries read Textures[i], still bound by the LevelSize call above.
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
        EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_NEAREST) << i;
        EXPECT_EQ(magFilter, GL_LINEAR) << i;
    }
    EXPECT_EQ(names.size(), 5u);
    GLint alignment = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    EXPECT_EQ(alignment, 4) << "the unpack alignment stays at its default";
}

TEST_F(TextureSet, PanelAtlasIsUploadedUprightWithItsHelpButtonNearTEqualsOne) {
    ASSERT_TRUE(InitTextures());
    Level size;
    std::vector<uint8_t> atlas = ReadTexture(Textures[1], size);
    auto isWhite = [](const uint8_t* p) { return p[0] > 225 && p[1] > 225 && p[2] > 225; };
    int whiteNearTop = 0, whiteNearBottom = 0;
    // Steps of one texel on the 128-wide atlas give 48 columns by 21 rows, 1008 samples. Each is
    // also taken at the mirrored height 1 - t, so an atlas uploaded upside down would swap the two
    // counts.
    for (double s = 0.13; s < 0.5; s += 1.0 / 128) {
        for (double t = 0.71; t < 0.87; t += 1.0 / 128) {
            whiteNearTop += isWhite(Texel(atlas, size, s, t));
            whiteNearBottom += isWhite(Texel(atlas, size, s, 1 - t));
        }
    }
    EXPECT_GT(whiteNearTop, 40);
    EXPECT_EQ(whiteNearBottom, 0);
    // t = 0.34 falls in row 43, inside the bar's rows 40 to 47.
    const uint8_t* red = Texel(atlas, size, 0.5, 0.34);
    EXPECT_GT(red[0], red[1] + 80) << "the red bar at t = 0.3125..0.375";
    const uint8_t* grey = Texel(atlas, size, 0.19, 0.19);
    EXPECT_NEAR(grey[0], grey[2], 24) << "the centre grey at t = 0.125..0.25";
}

TEST_F(TextureSet, TransportButtonsShowTheActiveGreenRowAtTheBottom) {
    ASSERT_TRUE(InitTextures());
    Level size;
    std::vector<uint8_t> buttons = ReadTexture(Textures[2], size);
    // The samples lie 0.1 left of the centres of three equal columns. At 256 texels across they
    // are columns 17, 102 and 187, read in rows 42 and 213.
    for (double s : {1.0 / 6 - 0.1, 0.5 - 0.1, 5.0 / 6 - 0.1}) {
        const uint8_t* active = Texel(buttons, size, s, 1.0 / 6);
        const uint8_t* normal = Texel(buttons, size, s, 5.0 / 6);
        EXPECT_GT(active[1], active[2] + 40) << s;
        EXPECT_GT(normal[2], normal[1] + 30) << s;
    }
}

// Draws the whole star sprite, untinted and unblended, on a square of `side` pixels
// with its top-left corner at pixel (left, top) of a pixel projection (y down).
void DrawStar(int left, int top, int side) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Bottom is 600 and top is 0, which makes y run downwards; one unit is one pixel only in a
    // viewport of 880 x 600, the size RedAt also assumes.
    glOrtho(0, 880, 600, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, Textures[0]);
    glColor3f(1, 1, 1);
    float x0 = left, y0 = top, x1 = left + side, y1 = top + side;
    glBegin(GL_QUADS);
    // The top corners take t = 1 because t = 0 is the bottom of the picture; swapping them would
    // draw the star upside down.
    glTexCoord2f(0, 1);
    glVertex2f(x0, y0);
    glTexCoord2f(0, 0);
    glVertex2f(x0, y1);
    glTexCoord2f(1, 0);
    glVertex2f(x1, y1);
    glTexCoord2f(1, 1);
    glVertex2f(x1, y0);
    glEnd();
    glDisable(GL_TEXTURE_2D);
}

// Red of window pixel (x, y), y counted from the top.
int RedAt(const std::vector<uint8_t>& pixels, int x, int y) {
    // The rows start at the bottom of the window, so y = 100 is row 499 and its red byte is at
    // (499 * 880 + 100) * 3.
    return pixels[(static_cast<size_t>(599 - y) * 880 + x) * 3];
}

TEST_F(TextureSet, StarSpriteDrawnSmallIsMinifiedFromItsMipmaps) {
    ASSERT_TRUE(InitTextures());
    // One pixel shows the 1 x 1 mipmap, the average of the sparkle on black; a
    // texture without mipmaps would show the bright texel at the centre instead.
    DrawStar(100, 100, 1);
    // 32 texels squeezed into one pixel select level log2(32) = 5, the 1 x 1 one. The lower bound
    // shows that something was drawn, the upper that it is not the bright centre.
    int shown = RedAt(context->ReadPixels(), 100, 100);
    EXPECT_GT(shown, 3);
    EXPECT_LT(shown, 90);
}

TEST_F(TextureSet, StarSpriteDrawnLargeIsMagnifiedSmoothly) {
    ASSERT_TRUE(InitTextures());
    DrawStar(100, 100, 256);  // 8 pixels a texel
    std::vector<uint8_t> pixels = context->ReadPixels();
    EXPECT_GT(RedAt(pixels, 228, 228), 220);
    int largestStep = 0;
    // The square covers pixels 100 to 355, so every compared pair lies inside it and the jump at
    // its border is not measured.
    for (int x = 101; x < 356; ++x) {
        largestStep =
            std::max(largestStep, std::abs(RedAt(pixels, x, 228) - RedAt(pixels, x - 1, 228)));
    }
    // Neighbouring texels on this row differ by far more; linear filtering spreads
    // each difference over eight pixels.
    EXPECT_LT(largestStep, 20);
    Level size;
    std::vector<uint8_t> star = ReadTexture(Textures[0], size);
    int largestTexelStep = 0;
    // Texel row 16 is one of the two rows blended into the drawn middle row. A jump of 40 between
    // texels becomes about 5 per pixel when spread over eight, whereas nearest filtering would
    // show it whole and break the limit of 20.
    for (int x = 1; x < 32; ++x) {
        largestTexelStep = std::max(
            largestTexelStep, std::abs(star[(16 * 32 + x) * 3] - star[(16 * 32 + x - 1) * 3]));
    }
    EXPECT_GT(largestTexelStep, 40);
}

TEST_F(TextureSet, MissingSpeakerImageFailsWithTheFirstThreeTexturesBuilt) {
    res::HideResource(8256, true);
    EXPECT_FALSE(InitTextures());
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(glIsTexture(Textures[i])) << i;
        EXPECT_GT(LevelSize(Textures[i], 0).Width, 0) << i;
    }
    // Names were made for all five, but the last two never received an image.
    for (int i = 3; i < TextureCount; ++i) {
        // LevelSize is left out here on purpose of the check below: it would bind the name and so
        // make glIsTexture true.
        EXPECT_NE(Textures[i], 0u) << i;
        EXPECT_FALSE(glIsTexture(Textures[i])) << i;
    }
}

TEST_F(TextureSet, DeleteTexturesFreesTheNamesAndClearsThem) {
    ASSERT_TRUE(InitTextures());
    uint32_t names[TextureCount];
    // DeleteTextures zeroes the array, so the names are copied first to ask GL about them
    // afterwards.
    for (int i = 0; i < TextureCount; ++i) names[i] = Textures[i];
    DeleteTextures();
    for (int i = 0; i < TextureCount; ++i) {
        EXPECT_FALSE(glIsTexture(names[i])) << i;
        EXPECT_EQ(Textures[i], 0u) << i;
    }
}

TEST_F(TextureSet, InitTexturesAgainMakesFreshTexturesAfterTheWindowIsRecreated) {
    ASSERT_TRUE(InitTextures());
    DeleteTextures();
    // The old context is destroyed before the new one is made; assigning directly would construct
    // the second while the first still existed.
    context.reset();
    context = std::make_unique<GLTestContext>();
    ASSERT_TRUE(InitTextures());
    for (int i = 0; i < TextureCount; ++i) EXPECT_TRUE(glIsTexture(Textures[i])) << i;
}

}  // namespace
