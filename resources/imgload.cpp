#include "resources/imgload.h"

#include <cstdint>
#include <utility>

#include "platform/image/jpeg.h"
#include "platform/res/res.h"
#include "utils/muldiv.h"

TImageInfo ImageInfo;

namespace {

// The picture decoder reports sizes in HIMETRIC units; 2540 of them make an inch.
constexpr int32_t HimetricPerInch = 2540;
constexpr int32_t LogPixelsPerInch = 96;

// Fills the size fields from the decoded picture and turns it into the result bitmap.
bool ConvertPicture(TImageInfo& Info, image::Dib& Picture, std::unique_ptr<TBitmap>& Result) {
    Info.HimetricWidth = MulDiv(Picture.Width, HimetricPerInch, LogPixelsPerInch);
    Info.HimetricHeight = MulDiv(Picture.Height, HimetricPerInch, LogPixelsPerInch);
    Info.PixelWidth = MulDiv(Info.HimetricWidth, LogPixelsPerInch, HimetricPerInch);
    Info.PixelHeight = MulDiv(Info.HimetricHeight, LogPixelsPerInch, HimetricPerInch);
    Info.PicType = PICTYPE_BITMAP;

    // At 96 pixels per inch the round trip gives back the decoded size exactly, so the
    // decoder's block already is the bitmap of PixelWidth x PixelHeight.
    if (Info.PixelWidth != Picture.Width || Info.PixelHeight != Picture.Height) return false;
    int64_t imageSize = static_cast<int64_t>(Info.PixelWidth) * Info.PixelHeight * 3;
    if (imageSize > INT32_MAX) return false;

    auto bitmap = std::make_unique<TBitmap>();
    bitmap->Width = Picture.Width;
    bitmap->Height = Picture.Height;
    bitmap->WidthBytes = Picture.Stride;
    bitmap->BitsPixel = static_cast<uint16_t>(Picture.BitsPerPixel);
    bitmap->Bits = std::move(Picture.Bits);
    Info.ImageSize = static_cast<int32_t>(imageSize);
    Info.Handle = bitmap.get();
    Result = std::move(bitmap);
    return true;
}

}  // namespace

bool LoadResourceBitmap(TImageInfo& Info, int Name, std::unique_ptr<TBitmap>& Bitmap) {
    Info = TImageInfo();
    Bitmap.reset();

    res::Resource resource;
    if (!res::FindResource(Name, resource)) return false;
    Info.Data = resource.Data;
    if (resource.Size > INT32_MAX) return false;

    // The decoder reads the resource where it lies; no copy is needed.
    image::Dib picture;
    if (!image::DecodeJpeg(resource.Data, resource.Size, picture)) return false;
    Info.StreamSize = static_cast<int32_t>(resource.Size);

    std::unique_ptr<TBitmap> result;
    if (!ConvertPicture(Info, picture, result)) {
        Info.Handle = nullptr;
        return false;
    }
    if (Info.PicType != PICTYPE_BITMAP || !Info.Handle) return false;
    Bitmap = std::move(result);
    return true;
}

std::unique_ptr<TBitmap> LoadBitmapResource(int Id) {
    std::unique_ptr<TBitmap> bitmap;
    if (!LoadResourceBitmap(ImageInfo, Id, bitmap)) return nullptr;
    return bitmap;
}
