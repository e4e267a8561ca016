// number x numerator / denominator with a 64-bit product, rounded to the nearest
// integer with halves away from zero; -1 for a zero denominator, as Windows' MulDiv.
#pragma once

#include <cstdint>

int32_t MulDiv(int32_t number, int32_t numerator, int32_t denominator);
