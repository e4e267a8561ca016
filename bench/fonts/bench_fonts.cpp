// Prints how long building a font takes the first time (fontconfig match, file
// opened and parsed) and again (cached face), as happens on every window resize, as
// "figure value goal" lines (no goals: figures for reference).
#include <chrono>
#include <cstdio>
#include <string>

#include "bench/support/table.h"
#include "platform/fonts/font.h"

namespace {

double Microseconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

}  // namespace

int main() {
    using Clock = std::chrono::steady_clock;
    const char* faces[] = {"Verdana", "Lucida Console"};
    bench::Header("fonts: building the bitmap font of a face");
    for (const char* face : faces) {
        auto start = Clock::now();
        auto first = fonts::Font::Create(-13, fonts::FwBold, face);
        const double cold = Microseconds(Clock::now() - start);
        if (!first) {
            std::fprintf(stderr, "no font for %s\n", face);
            return 1;
        }
        constexpr int Rounds = 200;
        start = Clock::now();
        for (int i = 0; i < Rounds; ++i) {
            auto again = fonts::Font::Create(-(8 + i % 20), fonts::FwBold, face);
            if (!again) return 1;
        }
        const double warm = Microseconds(Clock::now() - start) / Rounds;
        bench::Info(std::string(face) + ": first build (us)", bench::Show(cold, 1));
        bench::Info(std::string(face) + ": rebuild, metrics and 256 advances (us)",
                    bench::Show(warm, 1));
    }
    return 0;
}
