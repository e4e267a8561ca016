#include "resources/textures.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstddef>

uint32_t Textures[TextureCount] = {};

bool ConvertBitmap(const TBitmap& Bitmap, std::vector<uint8_t>& Pixels) {
    Pixels.clear();
    if (Bitmap.BitsPixel != 24 || Bitmap.Width <= 0 || Bitmap.Height <= 0) return false;
    // Rows are padded to whole 32-bit words.
    size_t stride = ((static_cast<size_t>(Bitmap.Width) * Bitmap.BitsPixel + 31) & ~size_t(31)) / 8;
    if (Bitmap.Bits.size() < stride * Bitmap.Height) return false;

    Pixels.resize(static_cast<size_t>(Bitmap.Width) * Bitmap.Height * 3);
    uint8_t* out = Pixels.data();
    for (int32_t y = 0; y < Bitmap.Height; ++y) {
        const uint8_t* in = Bitmap.Bits.data() + y * stride;
        for (int32_t x = 0; x < Bitmap.Width; ++x, in += 3) {
            *out++ = in[2];
            *out++ = in[1];
            *out++ = in[0];
        }
    }
    return true;
}

namespace {

void UploadTexture(uint32_t name, const TBitmap& bitmap, const std::vector<uint8_t>& pixels) {
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // The rows are packed. For all five images 3 x width is a multiple of 4, which the
    // default unpack alignment expects; any other width needs byte alignment.
    bool packedRowsNeedByteAlignment = (bitmap.Width * 3) % 4 != 0;
    if (packedRowsNeedByteAlignment) {
        glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    }
    // The mipmap builder scales sides that are not powers of two (192, 96) first.
    gluBuild2DMipmaps(GL_TEXTURE_2D, 3, bitmap.Width, bitmap.Height, GL_RGB, GL_UNSIGNED_BYTE,
                      pixels.data());
    if (packedRowsNeedByteAlignment) glPopClientAttrib();
}

}  // namespace

bool InitTextures() {
    glGenTextures(TextureCount, Textures);
    for (int i = 0; i < TextureCount; ++i) {
        std::unique_ptr<TBitmap> bitmap =
            LoadBitmapResource(FirstTextureResource + TextureResourceStep * i);
        if (!bitmap) return false;
        std::vector<uint8_t> pixels;
        if (!ConvertBitmap(*bitmap, pixels)) return false;
        UploadTexture(Textures[i], *bitmap, pixels);
    }
    return true;
}

void DeleteTextures() {
    glDeleteTextures(TextureCount, Textures);
    for (uint32_t& name : Textures) name = 0;
}
