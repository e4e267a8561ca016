/*
 * Checks a parser that turns a list of arguments into a CommandLine value, and the texts that
 * describe the options. Most tests are tables: a row holds the arguments and the fields expected
 * back, and a loop parses the row and compares field by field. A fault comes back as the Error
 * text of the returned value, which is empty when the reading went well, and what was read before
 * the fault stays in the value. The lists carry no program name in front, so the first element is
 * already an option or a name.
 */
#include "shell/commandline.h"

#include <gtest/gtest.h>

namespace {

// The arguments as a failure names them: each in brackets, so that spaces and empty ones show.
std::string Bracketed(const std::vector<std::string>& arguments) {
    std::string text;
    // For example, the two arguments "a b" and "" give "[a b][]", while a run without arguments
    // gives an empty label.
    for (const std::string& a : arguments) text += "[" + a + "]";
    return text;
}

// One table row. The rows fill it by position, so the order of the fields matters: swapping two of
// the bools would still compile and silently change what the rows mean.
struct Case {
    std::vector<std::string> Arguments;
    bool Help, Version, Listen;
    std::vector<std::string> Names;
    // The exact message expected, or empty when the arguments must be accepted.
    std::string Error;
};

}  // namespace

TEST(CommandLine, ReadsOptionsAndNamesAsGnuProgramsDo) {
    const Case cases[] = {
        {{}, false, false, false, {}, ""},
        {{"a.mp3"}, false, false, false, {"a.mp3"}, ""},
        {{"a.mp3", "dir", "file:///x/b.ogg"},
         false,
         false,
         false,
         {"a.mp3", "dir", "file:///x/b.ogg"},
         ""},
        {{"--help"}, true, false, false, {}, ""},
        {{"--version"}, false, true, false, {}, ""},
        {{"--listen", "a.mp3"}, false, false, true, {"a.mp3"}, ""},
        {{"a.mp3", "--listen", "b.mp3"},
         false,
         false,
         true,
         {"a.mp3", "b.mp3"},
         ""},                                    // options among names
        {{"--he"}, true, false, false, {}, ""},  // an unambiguous abbreviation
        {{"--v"}, false, true, false, {}, ""},
        {{"-"}, false, false, false, {"-"}, ""},  // "-" is a name
        {{"--", "--help", "-x"}, false, false, false, {"--help", "-x"}, ""},
        {{"--bogus"}, false, false, false, {}, "unrecognized option '--bogus'"},
        {{"-x"}, false, false, false, {}, "invalid option -- 'x'"},
        {{"-hv"}, false, false, false, {}, "invalid option -- 'h'"},
        {{"--help=yes"}, false, false, false, {}, "option '--help' doesn't allow an argument"},
        {{"--"}, false, false, false, {}, ""},
        // An empty name names nothing (it is not the working folder), also after "--".
        {{""}, false, false, false, {}, "an empty name is no file, folder or URI"},
        {{"a.mp3", "--", ""},
         false,
         false,
         false,
         {"a.mp3"},
         "an empty name is no file, folder or URI"},
        // The first fault stops the reading; what follows is not looked at.
        {{"a.mp3", "--nope", "--help"},
         false,
         false,
         false,
         {"a.mp3"},
         "unrecognized option '--nope'"},
        // Names that look like shell commands are names, nothing more.
        {{"$(touch x)", "; rm -rf /"}, false, false, false, {"$(touch x)", "; rm -rf /"}, ""},
    };
    for (const Case& c : cases) {
        const std::string label = Bracketed(c.Arguments);
        const CommandLine line = ParseCommandLine(c.Arguments);
        // EXPECT rather than ASSERT, so that one wrong field hides neither the others of its row
        // nor the rows after it.
        EXPECT_EQ(line.Help, c.Help) << label;
        EXPECT_EQ(line.Version, c.Version) << label;
        EXPECT_EQ(line.Listen, c.Listen) << label;
        // Names read before a fault are kept: "a.mp3", "--nope", "--help" gives the one name
        // "a.mp3", with Help still false.
        EXPECT_EQ(line.Names, c.Names) << label;
        EXPECT_EQ(line.Error, c.Error) << label;
    }
}

TEST(CommandLine, RenderOptionsTakeTheirValuesEitherWay) {
    // Mixes both spellings in one call: "--size=640x360" carries its value after the equals sign,
    // "--fps" takes "30" from the next argument.
    const CommandLine line =
        ParseCommandLine({"--render", "film.mp4", "--size=640x360", "--fps", "30", "--start", "1.5",
                          "--length=10", "--seed", "7", "--crf", "18", "--force", "a.xm"});
    EXPECT_EQ(line.Error, "");
    EXPECT_EQ(line.Render, "film.mp4");
    EXPECT_EQ(line.Size, "640x360");
    // Compared as text: the parser hands these values on as they were typed, so "30" and "1.5" are
    // not numbers yet at this point.
    EXPECT_EQ(line.Fps, "30");
    EXPECT_EQ(line.Start, "1.5");
    EXPECT_EQ(line.Length, "10");
    EXPECT_EQ(line.Seed, "7");
    EXPECT_EQ(line.Crf, "18");
    EXPECT_TRUE(line.Force);
    // "--force" takes no value, so the "a.xm" after it must stay a name instead of being
    // swallowed.
    EXPECT_EQ(line.Names, std::vector<std::string>{"a.xm"});
    // A value is the next argument whatever it looks like, but never an empty one.
    EXPECT_EQ(ParseCommandLine({"--start", "-5", "a.xm"}).Start, "-5");
    // A shortened option still takes the next argument as its value.
    EXPECT_EQ(ParseCommandLine({"--rend", "f.mkv"}).Render, "f.mkv");
    const struct {
        std::vector<std::string> Arguments;
        std::string Error;
    } faults[] = {
        {{"a.xm", "--render"}, "option '--render' requires an argument"},
        {{"--render=", "a.xm"}, "option '--render' requires an argument"},
        {{"--render", "", "a.xm"}, "option '--render' requires an argument"},
        {{"--s", "1"}, "option '--s' is ambiguous"},  // size, start, seed
        {{"--f"}, "option '--f' is ambiguous"},       // fps, force
        {{"--force=yes"}, "option '--force' doesn't allow an argument"},
    };
    for (const auto& fault : faults)
        EXPECT_EQ(ParseCommandLine(fault.Arguments).Error, fault.Error);
}

TEST(CommandLine, UsageNamesEveryOptionAndTheHintPointsToIt) {
    const std::string usage = UsageText();
    // rfind with position 0 can match at the very start and nowhere else, which makes it a "starts
    // with" test.
    EXPECT_EQ(usage.rfind("Usage: veltra [OPTION]... [FILE|FOLDER|URI]...\n", 0), 0u);
    // Each option is described once, on a line of its own.
    for (const char* option :
         {"--help", "--version", "--listen", "--free-run", "--scale=N", "--render FILM",
          "--size WxH", "--fps N", "--start S", "--length S", "--seed N", "--crf N", "--force"}) {
        // The newline and the indent tie the match to the start of a line, so a mention inside
        // another option's description does not count. The space at the end keeps a longer option
        // with the same beginning from matching.
        const std::string line = std::string("\n      ") + option + " ";
        const size_t first = usage.find(line);
        EXPECT_NE(first, std::string::npos) << option;
        // If the first search failed, first is npos and first + 1 wraps to 0. The search then
        // covers the whole text again and finds nothing, so just the expectation above fails.
        EXPECT_EQ(usage.find(line, first + 1), std::string::npos) << option << " twice";
    }
    EXPECT_NE(usage.find("start in listening mode (the L key), for this run only"),
              std::string::npos);
    EXPECT_NE(usage.find("each folder and its subfolders"), std::string::npos);
    EXPECT_EQ(UsageHint(), "Try 'veltra --help' for more information.\n");
    // The beginning alone is compared, so a new version number does not break the test.
    EXPECT_EQ(VersionText().rfind("veltra ", 0), 0u);
}

TEST(CommandLine, ScaleTakesAWholeNumberFromOneToFourAfterAnEqualsSignOrAsTheNextArgument) {
    const struct {
        std::vector<std::string> Arguments;
        // 0 stands for "no scale given": the row without arguments expects it, and so do the rows
        // with a fault.
        int Scale;
        std::vector<std::string> Names;
        // An empty value after "--scale=" is reported as the invalid argument '', unlike
        // "--render=", which is reported as lacking its argument. A bare "--scale" at the end does
        // lack it.
        std::string Error;
    } cases[] = {
        {{}, 0, {}, ""},
        {{"--scale=2"}, 2, {}, ""},
        {{"--scale", "3", "a.mp3"}, 3, {"a.mp3"}, ""},
        {{"a.mp3", "--sc=1"}, 1, {"a.mp3"}, ""},  // shortened
        {{"--scale=4"}, 4, {}, ""},
        {{"--scale=0"}, 0, {}, "invalid argument '0' for '--scale' (a whole number from 1 to 4)"},
        {{"--scale=5"}, 0, {}, "invalid argument '5' for '--scale' (a whole number from 1 to 4)"},
        {{"--scale=1.5"},
         0,
         {},
         "invalid argument '1.5' for '--scale' (a whole number from 1 to 4)"},
        {{"--scale="}, 0, {}, "invalid argument '' for '--scale' (a whole number from 1 to 4)"},
        {{"--scale=+2"}, 2, {}, ""},
        {{"--scale= 2"}, 0, {}, "invalid argument ' 2' for '--scale' (a whole number from 1 to 4)"},
        {{"--scale=2x"}, 0, {}, "invalid argument '2x' for '--scale' (a whole number from 1 to 4)"},
        {{"--scale", "big"},
         0,
         {},
         "invalid argument 'big' for '--scale' (a whole number from 1 to 4)"},
        {{"--scale"}, 0, {}, "option '--scale' requires an argument"},
        {{"--", "--scale=2"}, 0, {"--scale=2"}, ""},
    };
    for (const auto& c : cases) {
        const std::string label = Bracketed(c.Arguments);
        const CommandLine line = ParseCommandLine(c.Arguments);
        // The number must fill the whole value: "+2" gives 2, but " 2", "2x" and "1.5" are refused
        // and leave 0. After "--", the text "--scale=2" is a name, so Scale stays 0 without an
        // error.
        EXPECT_EQ(line.Scale, c.Scale) << label;
        EXPECT_EQ(line.Names, c.Names) << label;
        EXPECT_EQ(line.Error, c.Error) << label;
    }
    EXPECT_NE(UsageText().find("--scale=N"), std::string::npos);
}
