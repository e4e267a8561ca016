/*
 * Divides magnitudes and puts the sign back last.
 */
#include "utils/muldiv.h"

#include <cstdlib>

int32_t MulDiv(int32_t number, int32_t numerator, int32_t denominator) {
    if (denominator == 0) return -1;
    const int64_t product = static_cast<int64_t>(number) * numerator;
    const int64_t divisor = std::llabs(denominator);
    const bool negative = (product < 0) != (denominator < 0);
    // Adding half the divisor rounds halves up: -7 * 1 / 2 gives (7 + 1) / 2 = 4, then -4.
    const int64_t quotient = (std::llabs(product) + divisor / 2) / divisor;
    return static_cast<int32_t>(negative ? -quotient : quotient);
}
