/*
 * Decodes a JPEG in two TurboJPEG passes: the header gives the size, from which the stride and
 * buffer are worked out, then the pixels are written straight into that buffer in bitmap order.
 * The result is built in a local Dib and moved to the caller only at the end, so a failure at any
 * step leaves the output empty.
 */
#include "platform/image/jpeg.h"

#include <turbojpeg.h>

#include <climits>
#include <cstdio>
#include <utility>

namespace image {
namespace {

// One TurboJPEG decompressor, destroyed with its scope.
class Decompressor {
public:
    Decompressor() : Handle(tjInitDecompress()) {}
    ~Decompressor() {
        if (Handle) tjDestroy(Handle);
    }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;

    tjhandle Get() const { return Handle; }

private:
    tjhandle Handle;
};

bool Fail(const char* step, tjhandle handle) {
    // The error text is read from the handle, so this must run while the decompressor still
    // exists.
    std::fprintf(stderr, "veltra: JPEG %s failed: %s\n", step,
                 handle ? tjGetErrorStr2(handle) : "no decompressor");
    return false;
}

}  // namespace

// Rounds the row's bits up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) /
// 32 gives 4 words, so 16 bytes hold 15 bytes of pixels and 1 of padding.
int DibStride(int width, int bitsPerPixel) { return ((width * bitsPerPixel + 31) / 32) * 4; }

bool DecodeJpeg(const uint8_t* data, size_t size, Dib& out) {
    out = Dib();
    if (!data || size == 0 || size > ULONG_MAX) {
        std::fprintf(stderr, "veltra: JPEG decoding failed: no data\n");
        return false;
    }
    Decompressor decompressor;
    if (!decompressor.Get()) return Fail("set-up", nullptr);

    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(decompressor.Get(), data, static_cast<unsigned long>(size), &width,
                            &height, &subsampling, &colorspace) != 0) {
        return Fail("header", decompressor.Get());
    }
    // A 24-bit row must stay addressable with int arithmetic.
    if (width <= 0 || height <= 0 || width > (INT_MAX - 31) / 24 / 4) {
        std::fprintf(stderr, "veltra: JPEG decoding failed: bad size %dx%d\n", width, height);
        return false;
    }

    Dib dib;
    dib.Width = width;
    dib.Height = height;
    dib.BitsPerPixel = 24;
    dib.Stride = DibStride(width, 24);
    // Widened before multiplying, since stride times height can exceed an int even when each fits.
    dib.Bits.assign(static_cast<size_t>(dib.Stride) * height, 0);
    // Warnings (a truncated or damaged stream) count as failures: a half-grey picture
    // is not one of ours.
    if (tjDecompress2(decompressor.Get(), data, static_cast<unsigned long>(size), dib.Bits.data(),
                      width, dib.Stride, height, TJPF_BGR, TJFLAG_BOTTOMUP) != 0) {
        return Fail("decoding", decompressor.Get());
    }
    out = std::move(dib);
    return true;
}

}  // namespace image
