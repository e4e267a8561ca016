// The command line: GNU-style options and the names to play.
#pragma once

#include <string>
#include <vector>

struct CommandLine {
    bool Help = false;     // --help: print the usage and exit 0
    bool Version = false;  // --version: print the version and exit 0
    bool Listen = false;   // --listen: start in listening mode
    bool FreeRun = false;  // --free-run: frames as fast as the swaps let them, never paced
    int Scale = 0;         // --scale N: the display scale for this run; 0: not given
    // --render FILM and the options that go with it, as given ("" when not): the film
    // is made of the one name given, and the player does not start.
    std::string Render;
    std::string Size;    // --size WxH
    std::string Fps;     // --fps N
    std::string Start;   // --start S
    std::string Length;  // --length S
    std::string Seed;    // --seed N
    std::string Crf;     // --crf N
    bool Force = false;  // --force
    // The first fault, as one line ("unrecognized option '--x'"); empty when none.
    // With a fault the program prints it and the usage hint and exits 2.
    std::string Error;
    std::vector<std::string> Names;  // files, folders and URIs, in their order
};

// Reads the arguments after the program name. Options may stand among the
// names; a long option may be shortened while it stays unambiguous; an option's value
// follows it as the next argument or after "="; after "--" every argument is a name;
// "-" alone is a name.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The --help text.
std::string UsageText();
// The --version text.
std::string VersionText();
// The second line after a fault.
std::string UsageHint();
