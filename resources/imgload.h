// Turns one JPEG resource of the program into a 24-bit bitmap in memory, the form
// the texture set uploads from.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// A 24-bit device-independent bitmap: rows bottom-up (the picture's bottom row
// first), B, G, R bytes per pixel, each row padded to a multiple of 4 bytes.
struct TBitmap {
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t WidthBytes = 0;  // bytes per row, padding included
    uint16_t BitsPixel = 0;
    std::vector<uint8_t> Bits;
};

constexpr uint32_t PICTYPE_BITMAP = 1;

// The image most recently loaded; every load clears it first.
struct TImageInfo {
    int32_t HimetricWidth = 0;  // picture size in 0.01 mm
    int32_t HimetricHeight = 0;
    int32_t PixelWidth = 0;  // size in pixels, from the HIMETRIC size at 96 pixels per inch
    int32_t PixelHeight = 0;
    const uint8_t* Data = nullptr;  // the resource bytes; not used after loading
    uint32_t PicType = 0;           // PICTYPE_BITMAP once decoded
    int32_t ImageSize = 0;          // PixelWidth x PixelHeight x 3: the pixels without row padding
    int32_t StreamSize = 0;         // bytes of JPEG data
    const TBitmap* Handle = nullptr;  // the resulting bitmap (owned by the caller)
};

extern TImageInfo ImageInfo;

// True when Bitmap now holds the 24-bit bitmap of the JPEG resource Name; false
// (Bitmap left empty) when there is no such resource or it cannot be decoded.
bool LoadResourceBitmap(TImageInfo& Info, int Name, std::unique_ptr<TBitmap>& Bitmap);

// LoadResourceBitmap into ImageInfo; the bitmap or null.
std::unique_ptr<TBitmap> LoadBitmapResource(int Id);
