// What a render is asked for on the command line: the numbers read, and one line for each
// value that is no number of its kind.
#include <gtest/gtest.h>

#include <sstream>

#include "platform/video/video.h"
#include "shell/commandline.h"
#include "shell/render.h"

namespace {

// Takes the arguments through both stages, the parser and then ReadRenderRequest. The parser must
// report no error of its own, so the fault a test sees comes from the second stage alone.
bool Read(const std::vector<std::string>& arguments, TRenderRequest& request, std::string& fault) {
    const CommandLine line = ParseCommandLine(arguments);
    EXPECT_EQ(line.Error, "");
    return ReadRenderRequest(line, request, fault);
}

}  // namespace

TEST(RenderRequest, TakesTheDefaultsWhereNothingIsGiven) {
    TRenderRequest request;
    std::string fault;
    // ASSERT rather than EXPECT: after a failed read the fields below would say nothing.
    ASSERT_TRUE(Read({"--render", "film.mp4", "tune.xm"}, request, fault)) << fault;
    EXPECT_EQ(request.Output, "film.mp4");
    EXPECT_EQ(request.Music, "tune.xm");
    EXPECT_EQ(request.Width, 1920);
    EXPECT_EQ(request.Height, 1080);
    EXPECT_EQ(request.Fps, 60);
    EXPECT_EQ(request.Start, 0.0);
    // Only the sign is checked, here and for Crf: a negative value marks what was not given, and
    // zero would fail both checks.
    EXPECT_LT(request.Length, 0.0) << "to the music's end";
    EXPECT_EQ(request.Seed, 1u);
    EXPECT_LT(request.Crf, 0) << "the container's own";
    EXPECT_FALSE(request.Force);
}

TEST(RenderRequest, ReadsEveryValue) {
    TRenderRequest request;
    std::string fault;
    // The values probe the reader's edges: a capital X in the size, an exponent in the seconds
    // (1e1 is 10.0) and the largest 64-bit seed, which no signed type holds. --force takes no
    // value: if it swallowed song.mp3, the read would fail for want of a music file.
    ASSERT_TRUE(Read(
        {"--render", "f.webm", "--size", "1280X720", "--fps", "30", "--start", "1.5", "--length",
         "1e1", "--seed", "18446744073709551615", "--crf", "40", "--force", "song.mp3"},
        request, fault))
        << fault;
    EXPECT_EQ(request.Width, 1280);
    EXPECT_EQ(request.Height, 720);
    EXPECT_EQ(request.Fps, 30);
    EXPECT_EQ(request.Start, 1.5);
    EXPECT_EQ(request.Length, 10.0);
    EXPECT_EQ(request.Seed, 18446744073709551615u);
    EXPECT_EQ(request.Crf, 40);
    EXPECT_TRUE(request.Force);
}

TEST(RenderRequest, SaysWhichValueIsNoNumberOfItsKind) {
    // Numbers must be read to the last character: 29.97 and 30fps would pass as 29 and 30 if
    // reading stopped at the first odd one. nan and inf are refused though C++ can read them as
    // floating point, and 99999999999 does not fit a 32-bit int. The last rows fault the command
    // as a whole rather than one value.
    const struct {
        std::vector<std::string> Arguments;
        std::string Fault;
    } cases[] = {
        {{"--render", "f.mp4", "--size", "1280", "a.xm"},
         "--size 1280: give the size as WIDTHxHEIGHT, such as 1280x720"},
        {{"--render", "f.mp4", "--size", "12x", "a.xm"},
         "--size 12x: give the size as WIDTHxHEIGHT, such as 1280x720"},
        {{"--render", "f.mp4", "--size", "99999999999x9", "a.xm"},
         "--size 99999999999x9: give the size as WIDTHxHEIGHT, such as 1280x720"},
        {{"--render", "f.mp4", "--fps", "29.97", "a.xm"},
         "--fps 29.97: a whole number of frames a second"},
        {{"--render", "f.mp4", "--start", "1:30", "a.xm"}, "--start 1:30: a number of seconds"},
        {{"--render", "f.mp4", "--length", "ten", "a.xm"}, "--length ten: a number of seconds"},
        {{"--render", "f.mp4", "--length", "nan", "a.xm"}, "--length nan: a number of seconds"},
        {{"--render", "f.mp4", "--start", "inf", "a.xm"}, "--start inf: a number of seconds"},
        {{"--render", "f.mp4", "--fps", "30fps", "a.xm"},
         "--fps 30fps: a whole number of frames a second"},
        {{"--render", "f.mp4", "--seed", "-1", "a.xm"}, "--seed -1: a whole number from 0"},
        {{"--render", "f.mp4", "--crf", "high", "a.xm"}, "--crf high: a whole number"},
        {{"--render", "f.mp4"}, "--render makes a film of one music file; none was named"},
        {{"--render", "f.mp4", "a.xm", "b.xm"},
         "--render makes a film of one music file; more than one was named"},
        {{"--size", "640x360", "a.xm"},
         "--size, --fps, --start, --length, --seed, --crf and --force go with --render"},
    };
    for (const auto& c : cases) {
        // Made anew for each row, so that a fault left by an earlier row cannot satisfy the
        // comparison.
        TRenderRequest request;
        std::string fault;
        EXPECT_FALSE(Read(c.Arguments, request, fault)) << c.Fault;
        EXPECT_EQ(fault, c.Fault);
    }
}

TEST(RenderRequest, OnlyARenderOptionAsksForAFilm) {
    EXPECT_FALSE(AsksForFilm(ParseCommandLine({"a.xm", "--listen"})));
    EXPECT_TRUE(AsksForFilm(ParseCommandLine({"--render", "f.mkv", "a.xm"})));
    // A render option counts even without --render, so the command can be refused with the fault
    // listed last above instead of the option being passed over.
    EXPECT_TRUE(AsksForFilm(ParseCommandLine({"--force", "a.xm"})));
    EXPECT_TRUE(AsksForFilm(ParseCommandLine({"--seed", "3", "a.xm"})));
}

// The help names each container the films are written in, with the codecs it holds, as
// the muxer's table has them.
TEST(RenderHelp, NamesEveryContainerWithItsCodecs) {
    std::istringstream words(UsageText());
    std::string help, word;
    while (words >> word) help += (help.empty() ? "" : " ") + word;  // the lines as one
    for (const video::Container container : video::Containers()) {
        // The loop runs over the muxer's own list, so a container added there fails here until the
        // help names it.
        const std::string named = std::string("FILM.") + video::ExtensionOf(container) + " (" +
                                  video::CodecNames(container) + ")";
        EXPECT_NE(help.find(named), std::string::npos) << named;
    }
}
