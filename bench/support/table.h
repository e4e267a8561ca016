// Side-by-side measurement in rounds (the compared variants take turns, so that a busy
// machine weighs on all of them alike) and the "figure value goal verdict" table lines.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

struct TSpread {
    double Median = 0;
    double Low = 0;
    double High = 0;
};

inline TSpread Spread(std::vector<double> values) {
    if (values.empty()) return {};
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values.front(), values.back()};
}

// Per variant, the mean microseconds of one call in every round. Each round runs every
// variant `calls` times in turn; odd rounds go through the variants backwards.
inline std::vector<std::vector<double>> MeasureRounds(
    int rounds, int calls, const std::vector<std::function<void()>>& variants) {
    std::vector<std::vector<double>> result(variants.size());
    for (int r = 0; r < rounds; ++r) {
        for (size_t k = 0; k < variants.size(); ++k) {
            const size_t v = r % 2 == 0 ? k : variants.size() - 1 - k;
            const auto start = Clock::now();
            for (int i = 0; i < calls; ++i) variants[v]();
            const std::chrono::duration<double, std::micro> spent = Clock::now() - start;
            result[v].push_back(spent.count() / calls);
        }
    }
    return result;
}

// The round-by-round quotient of two measured series.
inline TSpread RatioSpread(const std::vector<double>& numerator,
                           const std::vector<double>& denominator) {
    std::vector<double> ratios;
    for (size_t r = 0; r < numerator.size() && r < denominator.size(); ++r) {
        if (denominator[r] > 0) ratios.push_back(numerator[r] / denominator[r]);
    }
    return Spread(ratios);
}

// "1.234 (1.200..1.300)": the median and the range over the rounds.
inline std::string Show(const TSpread& s, int decimals = 3) {
    char text[96];
    std::snprintf(text, sizeof text, "%.*f (%.*f..%.*f)", decimals, s.Median, decimals, s.Low,
                  decimals, s.High);
    return text;
}

inline std::string Show(double value, int decimals = 3) {
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

inline void Header(const char* title) {
    std::printf("-- %s\n", title);
    std::printf("%-58s %-30s %-12s %s\n", "figure", "value", "goal", "");
}

// A measured figure with its goal: the verdict is PASS or MISS.
inline void Row(const std::string& figure, const std::string& value, const std::string& goal,
                bool met) {
    std::printf("%-58s %-30s %-12s %s\n", figure.c_str(), value.c_str(), goal.c_str(),
                met ? "PASS" : "MISS");
}

// A figure printed for reference only, with no goal of its own.
inline void Info(const std::string& figure, const std::string& value) {
    std::printf("%-58s %-30s %-12s\n", figure.c_str(), value.c_str(), "-");
}

}  // namespace bench
