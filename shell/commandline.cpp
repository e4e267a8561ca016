/*
 * Turns the program's arguments into a CommandLine and supplies the fixed help, version and hint
 * texts. ParseCommandLine walks the arguments once, keeps names in their order and hands "--"
 * options to ReadLongOption, which finds them in a table and stores the value through a pointer to
 * member. A fault is never thrown or printed here: it goes into Error and ends the walk, while
 * what was read before it stays in the result.
 */
#include "shell/commandline.h"

#include <array>
#include <optional>

#include "platform/window/displayscale.h"
#include "utils/number.h"

#ifndef VELTRA_VERSION
// Must be a string literal: VersionText joins it to its neighbours by adjacency.
#define VELTRA_VERSION "unknown"
#endif

namespace {

// A flag, an option taking a whole number from Minimum to Maximum, or one taking a text
// (a render's, read by the render, which says what it cannot use).
struct LongOption {
    const char* Name;
    // A table row sets exactly one of Flag, Number and Text, and that choice is the option's kind.
    // ReadLongOption tests the other two first and then uses Flag unchecked, so a row with none
    // set would write through a null pointer.
    bool CommandLine::*Flag = nullptr;
    int CommandLine::*Number = nullptr;
    // The limits matter only beside Number; rows for texts give 0, 0 just to reach the last field.
    int Minimum = 0;
    int Maximum = 0;
    std::string CommandLine::*Text = nullptr;
};

// The size must equal the number of rows: a spare element would have a null Name, which the search
// turns into a std::string. Row order does not affect matching, but a new name can make a short
// form ambiguous: "--si" means size today, while "--s" fits scale, size, start and seed.
const std::array<LongOption, 13> LongOptions = {{
    {"help", &CommandLine::Help},
    {"version", &CommandLine::Version},
    {"listen", &CommandLine::Listen},
    {"free-run", &CommandLine::FreeRun},
    {"scale", nullptr, &CommandLine::Scale, window::MinimumDisplayScale,
     window::MaximumDisplayScale},
    {"render", nullptr, nullptr, 0, 0, &CommandLine::Render},
    {"size", nullptr, nullptr, 0, 0, &CommandLine::Size},
    {"fps", nullptr, nullptr, 0, 0, &CommandLine::Fps},
    {"start", nullptr, nullptr, 0, 0, &CommandLine::Start},
    {"length", nullptr, nullptr, 0, 0, &CommandLine::Length},
    {"seed", nullptr, nullptr, 0, 0, &CommandLine::Seed},
    {"crf", nullptr, nullptr, 0, 0, &CommandLine::Crf},
    {"force", &CommandLine::Force},
}};

// The option's number, or a fault in line.Error.
void ReadNumber(const LongOption& option, const std::string& value, CommandLine& line) {
    // The leading :: reaches the global template; without it this function's own name would hide
    // it.
    const std::optional<int> number = ::ReadNumber<int>(value, option.Minimum, option.Maximum);
    if (!number) {
        // Gives the table's full name, so a bad value after "--sc" is reported for '--scale'.
        line.Error = "invalid argument '" + value + "' for '--" + option.Name + "' (a whole " +
                     "number from " + std::to_string(option.Minimum) + " to " +
                     std::to_string(option.Maximum) + ")";
        return;
    }
    line.*(option.Number) = *number;
}

// "--name" or "--name=value", the name perhaps shortened; an option that takes a number or
// a text takes it after "=" or as the next argument, which `next` then steps over.
void ReadLongOption(const std::vector<std::string>& arguments, size_t& next, CommandLine& line) {
    const std::string& argument = arguments[next];
    const std::string body = argument.substr(2);
    // Only the first "=" splits: "--render=a=b.mp4" gives the text "a=b.mp4". Without one, equals
    // is npos and the name is the whole body.
    const size_t equals = body.find('=');
    const std::string name = body.substr(0, equals);
    const LongOption* found = nullptr;
    int matches = 0;
    for (const LongOption& option : LongOptions) {
        const std::string full = option.Name;
        // An exact name wins at once, whatever prefixes matched before it, so an option stays
        // reachable even if a longer name begins with it.
        if (full == name) {
            found = &option;
            matches = 1;
            break;
        }
        // An empty name, as in "--=x", would be a prefix of each row and come out as ambiguous;
        // skipped here, it is unrecognized.
        if (!name.empty() && full.compare(0, name.size(), name) == 0) {
            found = &option;
            ++matches;
        }
    }
    if (matches == 0) {
        line.Error = "unrecognized option '" + argument + "'";
    } else if (matches > 1) {
        line.Error = "option '" + argument + "' is ambiguous";
    } else if (found->Number && equals != std::string::npos) {
        ReadNumber(*found, body.substr(equals + 1), line);
    } else if (found->Number && next + 1 < arguments.size()) {
        // The next argument is taken as it stands, even if it begins with "-". Advancing the
        // caller's index keeps it from being read again as a name or option.
        ReadNumber(*found, arguments[++next], line);
    } else if (found->Text && equals != std::string::npos && equals + 1 < body.size()) {
        line.*(found->Text) = body.substr(equals + 1);
    } else if (found->Text && equals == std::string::npos && next + 1 < arguments.size() &&
               !arguments[next + 1].empty()) {
        line.*(found->Text) = arguments[++next];
    } else if (found->Number || found->Text) {
        // Every text is something: an empty one would read as the option not given.
        line.Error = "option '--" + std::string(found->Name) + "' requires an argument";
    } else if (equals != std::string::npos) {
        // A flag refuses even an empty value: "--help=" ends here.
        line.Error = "option '--" + std::string(found->Name) + "' doesn't allow an argument";
    } else {
        line.*(found->Flag) = true;
    }
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    bool optionsEnded = false;
    for (size_t next = 0; next < arguments.size(); ++next) {
        const std::string& argument = arguments[next];
        if (argument.empty()) {
            // Tested first, so an empty argument is a fault after "--" too.
            line.Error = "an empty name is no file, folder or URI";
        } else if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            // The size test makes "-" a name and guarantees that argument[1] exists in the
            // branches below.
            line.Names.push_back(argument);
        } else if (argument == "--") {
            // Only the first "--" is dropped; a second one is already past optionsEnded and
            // becomes a name.
            optionsEnded = true;
        } else if (argument[1] == '-') {
            ReadLongOption(arguments, next, line);
        } else {
            line.Error = "invalid option -- '" + argument.substr(1, 1) + "'";
        }
        // Stops before a later fault could overwrite the first.
        if (!line.Error.empty()) break;
    }
    return line;
}

// The ranges and defaults here are plain text, not taken from LongOptions, so a changed option or
// limit has to be changed here as well.
std::string UsageText() {
    return "Usage: veltra [OPTION]... [FILE|FOLDER|URI]...\n"
           "  or:  veltra --render FILM [RENDER OPTION]... MUSIC\n"
           "Play music with an animated figure, or make a film of it.\n"
           "\n"
           "The files, the playable files of each folder and its subfolders (in name\n"
           "order) and file:// URIs make the play queue, in the order given; the\n"
           "first one is loaded at once; a playlist (.m3u, .m3u8, .pls) gives its\n"
           "tracks. When a player is already running, they are handed to it, and\n"
           "without names its window is brought to the front. Without names the queue\n"
           "of the last run comes back, at the track that was playing.\n"
           "\n"
           "      --listen     start in listening mode (the L key), for this run only\n"
           "      --free-run   draw frames as fast as the display driver takes them, also\n"
           "                   where it does not wait for the display's refresh (for\n"
           "                   measurements; otherwise such frames come at the refresh rate)\n"
           "      --scale=N    draw the window N times as large, N from 1 to 4 (the\n"
           "                   desktop's scale unless given: 2 at 192 dpi or 200 %)\n"
           "      --help       display this help and exit\n"
           "      --version    output version information and exit\n"
           "\n"
           "      --render FILM  make a film of MUSIC as the window would show it, with\n"
           "                     no display and faster than real time: FILM.mp4 (H.264\n"
           "                     and AAC), FILM.mkv (H.264 and FLAC) or FILM.webm (VP9\n"
           "                     and Opus), the figure drawn with the settings of the\n"
           "                     INI file (Mode, Trace, Random Color, Show Stars,\n"
           "                     Show Title)\n"
           "      --size WxH     the picture's size (default 1920x1080; even sides)\n"
           "      --fps N        frames a second (default 60)\n"
           "      --start S      begin S seconds into the music (default 0)\n"
           "      --length S     S seconds of film (default: to the music's end)\n"
           "      --seed N       another choice of stars and shapes (default 1)\n"
           "      --crf N        the picture's quality, lower is better (default 20 for\n"
           "                     H.264, 0 to 51; 31 for VP9, 0 to 63)\n"
           "      --force        replace FILM if it exists\n"
           "\n"
           "Keys: F1 shows them all. Page Down / Page Up: next / previous track;\n"
           "Left / Right: 5 seconds back / forward; I: the track's title;\n"
           "Ctrl+S: shuffle; Ctrl+R: repeat (the whole queue, this track).\n";
}

std::string VersionText() { return "veltra " VELTRA_VERSION "\n"; }

std::string UsageHint() { return "Try 'veltra --help' for more information.\n"; }
