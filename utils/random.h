// The one uniform random generator of the program. The figure and the starfield
// reseed it from the performance counter before they build a shape or reset a star.
#pragma once

#include <cstdint>

void Randomize(uint64_t seed);
// An integer in 0..n-1 (0 when n <= 0).
int32_t Random(int32_t n);
// A real in [0, 1).
double RandomReal();
