#include "utils/random.h"

#include "utils/clock.h"

namespace {
// splitmix64: small, fast and well spread even for seeds that differ by little,
// which matters because consecutive reseeds from the counter are close together.
uint64_t State = 0x9E3779B97F4A7C15ull;
bool SeedFixed = false;

uint64_t Next() {
    uint64_t z = (State += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
}  // namespace

void Randomize(uint64_t seed) { State = seed; }

void ReseedFromCounter() {
    if (!SeedFixed) Randomize(static_cast<uint64_t>(QueryPerformanceCounter()));
}

void FixSeed(uint64_t seed) {
    SeedFixed = true;
    Randomize(seed);
}

int32_t Random(int32_t n) {
    if (n <= 0) return 0;
    return static_cast<int32_t>((Next() >> 32) * static_cast<uint64_t>(n) >> 32);
}

double RandomReal() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
