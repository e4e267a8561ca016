// The application icon: one design written as SVG and rasterised to PAM at any size.
#pragma once

#include <string>

#include "raster.h"

namespace icon {

std::string Svg();               // 256 x 256 user units
raster::Image Render(int size);  // size x size pixels with alpha

}  // namespace icon
