// The five OpenGL textures made from the program's JPEG images, by index into
// Textures: star, panel atlas, buttons, speaker icons, volume fill.
#pragma once

#include <cstdint>
#include <vector>

#include "resources/imgload.h"

constexpr int TextureCount = 5;
extern uint32_t Textures[TextureCount];  // star, panel atlas, buttons, speaker icons, volume fill
// Texture i is made from resource FirstTextureResource + TextureResourceStep x i.
constexpr int FirstTextureResource = 8208;
constexpr int TextureResourceStep = 16;

// Builds all five textures in the current rendering context, with mipmaps. False as
// soon as one image cannot be made into a texture; the ones built before stay.
bool InitTextures();

// Deletes the five textures and clears their names.
void DeleteTextures();

// The pixels of a 24-bit bitmap as packed R, G, B rows of 3 x width bytes, in the
// bitmap's bottom-up row order. False when the bitmap has no pixels or is not 24-bit.
bool ConvertBitmap(const TBitmap& Bitmap, std::vector<uint8_t>& Pixels);
