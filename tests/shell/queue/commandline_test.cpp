#include "shell/commandline.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    std::vector<std::string> Arguments;
    bool Help, Version, Listen;
    std::vector<std::string> Names;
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
        std::string label;
        for (const std::string& a : c.Arguments) label += "[" + a + "]";
        const CommandLine line = ParseCommandLine(c.Arguments);
        EXPECT_EQ(line.Help, c.Help) << label;
        EXPECT_EQ(line.Version, c.Version) << label;
        EXPECT_EQ(line.Listen, c.Listen) << label;
        EXPECT_EQ(line.Names, c.Names) << label;
        EXPECT_EQ(line.Error, c.Error) << label;
    }
}

TEST(CommandLine, UsageNamesEveryOptionAndTheHintPointsToIt) {
    const std::string usage = UsageText();
    EXPECT_EQ(usage.rfind("Usage: veltra [OPTION]... [FILE|FOLDER|URI]...\n", 0), 0u);
    for (const char* option : {"--help", "--version", "--listen"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
    EXPECT_NE(usage.find("start in listening mode (the L key)"), std::string::npos);
    EXPECT_EQ(UsageHint(), "Try 'veltra --help' for more information.\n");
    EXPECT_EQ(VersionText().rfind("veltra ", 0), 0u);
}
