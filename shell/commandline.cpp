#include "shell/commandline.h"

#include <array>

#ifndef VELTRA_VERSION
#define VELTRA_VERSION "unknown"
#endif

namespace {

struct LongOption {
    const char* Name;
    bool CommandLine::*Flag;
};

const std::array<LongOption, 4> LongOptions = {{
    {"help", &CommandLine::Help},
    {"version", &CommandLine::Version},
    {"listen", &CommandLine::Listen},
    {"free-run", &CommandLine::FreeRun},
}};

// "--name" or "--name=value", the name perhaps shortened.
void ReadLongOption(const std::string& argument, CommandLine& line) {
    const std::string body = argument.substr(2);
    const size_t equals = body.find('=');
    const std::string name = body.substr(0, equals);
    const LongOption* found = nullptr;
    int matches = 0;
    for (const LongOption& option : LongOptions) {
        const std::string full = option.Name;
        if (full == name) {
            found = &option;
            matches = 1;
            break;
        }
        if (!name.empty() && full.compare(0, name.size(), name) == 0) {
            found = &option;
            ++matches;
        }
    }
    if (matches == 0) {
        line.Error = "unrecognized option '" + argument + "'";
    } else if (matches > 1) {
        line.Error = "option '" + argument + "' is ambiguous";
    } else if (equals != std::string::npos) {
        line.Error = "option '--" + std::string(found->Name) + "' doesn't allow an argument";
    } else {
        line.*(found->Flag) = true;
    }
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    bool optionsEnded = false;
    for (const std::string& argument : arguments) {
        if (argument.empty()) {
            line.Error = "an empty name is no file, folder or URI";
        } else if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            line.Names.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument[1] == '-') {
            ReadLongOption(argument, line);
        } else {
            line.Error = "invalid option -- '" + argument.substr(1, 1) + "'";
        }
        if (!line.Error.empty()) break;
    }
    return line;
}

std::string UsageText() {
    return "Usage: veltra [OPTION]... [FILE|FOLDER|URI]...\n"
           "Play music with an animated figure.\n"
           "\n"
           "The files, the playable files of each folder (in name order, not its\n"
           "subfolders) and file:// URIs make the play queue, in the order given; the\n"
           "first one is loaded at once. When a player is already running, they are\n"
           "handed to it, and without names its window is brought to the front.\n"
           "\n"
           "      --listen     start in listening mode (the L key)\n"
           "      --free-run   draw frames as fast as the display driver takes them, also\n"
           "                   where it does not wait for the display's refresh (for\n"
           "                   measurements; otherwise such frames come at the refresh rate)\n"
           "      --help       display this help and exit\n"
           "      --version    output version information and exit\n"
           "\n"
           "Keys: F1 shows them all. Page Down / Page Up: next / previous track;\n"
           "Left / Right: 5 seconds back / forward.\n";
}

std::string VersionText() { return "veltra " VELTRA_VERSION "\n"; }

std::string UsageHint() { return "Try 'veltra --help' for more information.\n"; }
