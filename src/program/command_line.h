// The game's command line, read by one table-driven parser:
//
//   carblast [--data DIR] [--record FILE] [--watch RUN] [LEVEL]
//   carblast --help | --version
//
// A new option is one more field in CommandLine and one more row in
// COMMAND_LINE_OPTIONS; the usage line and --help are made from the table.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// What the command line asks for. The texts point into argv, which lives as
// long as the process.
struct CommandLine {
    const char* data = nullptr;    // --data DIR: the folder that holds dat/
    const char* level = nullptr;   // LEVEL: a level file or a level link
    const char* record = nullptr;  // --record FILE: where the game's run is written
    const char* watch = nullptr;   // --watch RUN: a run file or link to watch
    bool help = false;
    bool version = false;
};

// One option: "--name VALUE" (or "--name=VALUE") when value_name is set,
// else a flag. Exactly one of `text` and `flag` says where it goes.
struct CommandLineOption {
    const char* name;        // "--data"
    const char* short_name;  // "-h", or nullptr
    const char* value_name;  // "DIR", or nullptr for a flag
    const char* help;        // one line for --help
    const char* CommandLine::*text;
    bool CommandLine::*flag;
};

inline constexpr std::array COMMAND_LINE_OPTIONS{
    CommandLineOption{"--data", nullptr, "DIR",
                      "the folder that holds dat/ (default: the current folder)",
                      &CommandLine::data, nullptr},
    CommandLineOption{"--record", nullptr, "FILE",
                      "write the game's run to FILE when Esc ends it (else\n"
                      "                    ~/.local/state/carblast/last.run keeps it)",
                      &CommandLine::record, nullptr},
    CommandLineOption{"--watch", nullptr, "RUN",
                      "watch the run file or run link RUN (no LEVEL, no --record)",
                      &CommandLine::watch, nullptr},
    CommandLineOption{"--help", "-h", nullptr, "this text", nullptr, &CommandLine::help},
    CommandLineOption{"--version", nullptr, nullptr, "the version", nullptr, &CommandLine::version},
};

// The one positional argument's name and its line in --help.
inline constexpr const char* COMMAND_LINE_LEVEL = "LEVEL";

// Exit codes of a command line that ends the program before the game starts.
inline constexpr int32_t EXIT_BAD_LEVEL = 2;  // a level or data folder that cannot be used
inline constexpr int32_t EXIT_USAGE = 64;     // options the game does not take (EX_USAGE)

enum CommandLineResult : int32_t {
    COMMAND_LINE_RUN,    // start the game
    COMMAND_LINE_WRONG,  // `error` says what is wrong; the usage goes with it
};

// Reads argv[1..argc-1] into line; prints nothing. "--" ends the options
// (a level file whose name starts with '-' follows it); a lone "-" is a
// LEVEL. An option given twice, an unknown option, a value missing and a
// second LEVEL are wrong, and so is --watch with a LEVEL or --record.
CommandLineResult parse_command_line(int argc, const char* const* argv, CommandLine& line,
                                     std::string& error);

// "usage: carblast [--data DIR] [--record FILE] [--watch RUN] [LEVEL]\n       carblast --help |
// --version\n"
std::string command_line_usage();

// The usage, what the options and LEVEL are, the keys and the exit codes:
// the text of --help.
std::string command_line_help();
