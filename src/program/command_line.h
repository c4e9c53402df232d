// The game's command line, read by one table-driven parser:
//
//   carblast [--data DIR] [--record FILE] [--watch RUN] [LEVEL]
//   carblast --levels | --help | --version
//
// A new option is one more field in CommandLine and one more row in
// COMMAND_LINE_OPTIONS; the usage line and --help are made from the table.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/files.h"
#include "platform/folders.h"
#include "program/options.h"

// What the command line asks for. The texts point into argv, which lives as
// long as the process.
struct CommandLine {
    const char* data = nullptr;    // --data DIR: the folder that holds dat/
    const char* level = nullptr;   // LEVEL: a level file, a level link or a level's short name
    const char* record = nullptr;  // --record FILE: where the game's run is written
    const char* watch = nullptr;   // --watch RUN: a run file or link to watch
    bool levels = false;           // --levels: list the collection's levels
    bool help = false;
    bool version = false;
};

// Help texts with this system's words in them. They and the table that
// points at them are each file's own constants, not inline ones: the table's
// compile-time check compares each help's address with null, which GCC
// cannot do for an inline variable under its undefined-behaviour sanitizer.
constexpr auto DATA_HELP =
    join_text("the folder that holds ", DATA_FOLDER_SHOWN, " (default: ", DATA_DEFAULT_SHOWN, ")");
constexpr auto RECORD_HELP =
    join_text("write the game's run to FILE (- for standard output)\nwhen Esc ends it (else ",
              LAST_RUN_SHOWN, "\nkeeps it)");

// The one operand's name, which the messages about it use too.
inline constexpr const char* COMMAND_LINE_LEVEL = "LEVEL";

// The game's options and its operand, in the order of the usage line.
constexpr std::array COMMAND_LINE_OPTIONS{
    OptionRow<CommandLine>{.name = "--data",
                           .value_name = "DIR",
                           .help = DATA_HELP.data(),
                           .text = &CommandLine::data},
    OptionRow<CommandLine>{.name = "--record",
                           .value_name = "FILE",
                           .help = RECORD_HELP.data(),
                           .text = &CommandLine::record},
    OptionRow<CommandLine>{.name = "--watch",
                           .value_name = "RUN",
                           .help = "watch the run file or run link RUN (no LEVEL, no --record)",
                           .text = &CommandLine::watch},
    OptionRow<CommandLine>{.name = COMMAND_LINE_LEVEL,
                           .help = "a level file, a level link (the whole address, its\n"
                                   "#level= part, or the text after #level=), or the short\n"
                                   "name of a level of the collection (see --levels), to\n"
                                   "play instead of the shipped level; a file of that\n"
                                   "name wins over the collection's level. A run file or\n"
                                   "run link is watched, as --watch does",
                           .text = &CommandLine::level},
    OptionRow<CommandLine>{.name = "--levels",
                           .help = "list the collection's levels: the short name LEVEL\n"
                                   "takes and the title",
                           .use = OPTION_ALONE,
                           .flag = &CommandLine::levels},
    OptionRow<CommandLine>{.name = "--help",
                           .alias = "-h",
                           .help = "this text",
                           .use = OPTION_ALONE,
                           .flag = &CommandLine::help},
    OptionRow<CommandLine>{.name = "--version",
                           .help = "the version",
                           .use = OPTION_ALONE,
                           .flag = &CommandLine::version},
};
static_assert(option_rows_fit(COMMAND_LINE_OPTIONS));

// Exit codes of a command line that ends the program before the game starts
// (and EXIT_USAGE, options the game does not take).
inline constexpr int32_t EXIT_BAD_LEVEL = 2;  // a level or data folder that cannot be used

enum CommandLineResult : int32_t {
    COMMAND_LINE_RUN,    // start the game
    COMMAND_LINE_WRONG,  // `error` says what is wrong; the usage goes with it
};

// Reads argv[1..argc-1] into line by COMMAND_LINE_OPTIONS (see
// read_options); prints nothing. Besides what the table refuses, --watch
// with a LEVEL or --record is wrong. Called by main, once.
CommandLineResult parse_command_line(int argc, const char* const* argv, CommandLine& line,
                                     std::string& error);

// "usage: carblast [--data DIR] [--record FILE] [--watch RUN] [LEVEL]\n"
// "       carblast --levels | --help | --version\n"
std::string command_line_usage();

// The usage, what the options and LEVEL are, the keys and the exit codes:
// the text of --help.
std::string command_line_help();
