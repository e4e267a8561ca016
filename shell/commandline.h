// The command line: GNU-style options and the names to play.
#pragma once

#include <string>
#include <vector>

struct CommandLine {
    bool Help = false;     // --help: print the usage and exit 0
    bool Version = false;  // --version: print the version and exit 0
    bool Listen = false;   // --listen: start in listening mode
    bool FreeRun = false;  // --free-run: frames as fast as the swaps let them, never paced
    // The first fault, as one line ("unrecognized option '--x'"); empty when none.
    // With a fault the program prints it and the usage hint and exits 2.
    std::string Error;
    std::vector<std::string> Names;  // files, folders and URIs, in their order
};

// Reads the arguments after the program name. Options may stand among the
// names; a long option may be shortened while it stays unambiguous; after "--"
// every argument is a name; "-" alone is a name.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The --help text.
std::string UsageText();
// The --version text.
std::string VersionText();
// The second line after a fault.
std::string UsageHint();
