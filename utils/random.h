// The one uniform random generator of the program. The figure and the starfield
// reseed it from the performance counter before they build a shape or reset a star.
#pragma once

#include <cstdint>

void Randomize(uint64_t seed);
// What the figure and the starfield call before they build a shape or reset a star:
// reseeds from the performance counter, unless a seed was fixed.
void ReseedFromCounter();
// Starts the generator from seed and keeps it on that one sequence: ReseedFromCounter
// leaves it as it is from now on, so the same run draws the same stars and shapes.
void FixSeed(uint64_t seed);
// An integer in 0..n-1 (0 when n <= 0).
int32_t Random(int32_t n);
// A real in [0, 1).
double RandomReal();
