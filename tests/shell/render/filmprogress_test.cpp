// The render's progress line: its figures, the summary, and when it is written.
#include "shell/filmprogress.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// What the line writes to standard error while body runs.
template <class TBody>
std::string StandardError(TBody body) {
    testing::internal::CaptureStderr();
    body();
    return testing::internal::GetCapturedStderr();
}

}  // namespace

TEST(FilmProgress, DurationsReadAsAClock) {
    const struct {
        double Seconds;
        const char* Text;
    } cases[] = {{0, "0:00"},       {9.6, "0:10"},     {61, "1:01"}, {3599.4, "59:59"},
                 {3600, "1:00:00"}, {7384, "2:03:04"}, {-3, "0:00"}};
    for (const auto& c : cases) EXPECT_EQ(DurationText(c.Seconds), c.Text) << c.Seconds;
}

TEST(FilmProgress, TheLineGivesShareRateSpeedAndWhatIsLeft) {
    // 1260 frames of a 60 fps film in 8.75 s: 144 fps, 2.4 times the film's own pace.
    EXPECT_EQ(ProgressText({1260, 3000, 60, 8.75}),
              "42% 1260/3000 frames, 144 fps, 2.40x real time, ETA 0:12");
    // Slower than real time, and nothing known yet at the very start.
    EXPECT_EQ(ProgressText({30, 600, 30, 2.0}),
              "5% 30/600 frames, 15 fps, 0.50x real time, ETA 0:38");
    EXPECT_EQ(ProgressText({0, 600, 30, 0.0}), "0% 0/600 frames, 0 fps, 0.00x real time, ETA -");
}

TEST(FilmProgress, TheSummaryGivesTheFilmsLengthTheTimeTakenAndTheSpeed) {
    EXPECT_EQ(SummaryText({3000, 3000, 60, 20.8}), "3000 frames (0:50) in 0:21, 2.40x real time");
}

TEST(FilmProgress, ATerminalLineIsRedrawnInPlace) {
    const std::string written = StandardError([] {
        TProgressLine line(true);
        line.Update({10, 100, 10, 0.5});
        line.Update({11, 100, 10, 0.55});  // too soon: not redrawn
        line.Update({20, 100, 10, 1.0});
        line.Finish({100, 100, 10, 5.0}, "film.mp4");
    });
    EXPECT_EQ(written,
              "\rveltra: rendering 10% 10/100 frames, 20 fps, 2.00x real time, ETA 0:05\033[K"
              "\rveltra: rendering 20% 20/100 frames, 20 fps, 2.00x real time, ETA 0:04\033[K"
              "\r\033[Kveltra: wrote film.mp4: 100 frames (0:10) in 0:05, 2.00x real time\n");
}

TEST(FilmProgress, ElsewhereALineIsWrittenEveryFewSeconds) {
    const std::string written = StandardError([] {
        TProgressLine line(false);
        for (int i = 1; i <= 120; ++i) line.Update({i * 10, 1200, 10, i * 0.1});
        line.Finish({1200, 1200, 10, 12.0}, "film.mkv");
    });
    // At 0.1 s, then every five seconds; no control characters in a log.
    EXPECT_EQ(written,
              "veltra: rendering 0% 10/1200 frames, 100 fps, 10.00x real time, ETA 0:12\n"
              "veltra: rendering 42% 510/1200 frames, 100 fps, 10.00x real time, ETA 0:07\n"
              "veltra: rendering 84% 1010/1200 frames, 100 fps, 10.00x real time, ETA 0:02\n"
              "veltra: wrote film.mkv: 1200 frames (2:00) in 0:12, 10.00x real time\n");
}
