// carblast-replay's command line: the table its arguments, its usage and
// its --help come from (see program/options.h).
#pragma once

#include <array>

#include "program/options.h"

inline constexpr const char* REPLAY_PROGRAM = "carblast-replay";

// What the command line names; nullptr for what it leaves out. An output
// named "-" is standard output.
struct ReplayCommandLine {
    // Stays nullptr without --data; the folder is then chosen as that option's help describes.
    const char* data = nullptr;
    const char* script = nullptr;
    // "-" reads either a run file or a run link from standard input.
    const char* run = nullptr;
    const char* record = nullptr;
    const char* gif = nullptr;
    const char* png = nullptr;
    // Per its help, the screen after the first frame, at two pixels a cell (160 x 120).
    const char* start_png = nullptr;
    const char* level_out = nullptr;
    const char* trace = nullptr;
    // Set by the switches that have no value; both rows use OPTION_ALONE.
    bool help = false;
    bool version = false;
};

// Each row ties one option to one member: value options, shown with their value_name, fill a text
// member through .text, and switches set a bool through .flag. The array's size, eleven rows, is
// deduced from the initializer.
inline constexpr std::array REPLAY_OPTIONS{
    OptionRow<ReplayCommandLine>{.name = "--data",
                                 .value_name = "DIR",
                                 .help = "the folder that holds dat/ (default: the current one\n"
                                         "when it holds dat/, else the installed data)",
                                 .text = &ReplayCommandLine::data},
    OptionRow<ReplayCommandLine>{.name = "--script",
                                 .value_name = "FILE",
                                 .help = "the script; without one, one second untouched",
                                 .text = &ReplayCommandLine::script},
    OptionRow<ReplayCommandLine>{.name = "--run",
                                 .value_name = "RUN",
                                 .help = "a run file, a run link, or - for either on standard\n"
                                         "input: played on its own level to its end line",
                                 .use = OPTION_OR_PREVIOUS,
                                 .text = &ReplayCommandLine::run},
    OptionRow<ReplayCommandLine>{.name = "--record",
                                 .value_name = "FILE",
                                 .help = "the scripted game as a run file",
                                 .text = &ReplayCommandLine::record},
    OptionRow<ReplayCommandLine>{.name = "--gif",
                                 .value_name = "FILE",
                                 .help = "every frame's picture as an animated GIF, ten a second",
                                 .text = &ReplayCommandLine::gif},
    OptionRow<ReplayCommandLine>{.name = "--png",
                                 .value_name = "FILE",
                                 .help = "the screen at the end as a PNG",
                                 .text = &ReplayCommandLine::png},
    OptionRow<ReplayCommandLine>{.name = "--start-png",
                                 .value_name = "FILE",
                                 .help = "the screen after the first frame, two pixels a cell\n"
                                         "(160 x 120), as a PNG: a level's picture",
                                 .text = &ReplayCommandLine::start_png},
    OptionRow<ReplayCommandLine>{.name = "--level-out",
                                 .value_name = "FILE",
                                 .help = "the level at the end as a level file",
                                 .text = &ReplayCommandLine::level_out},
    OptionRow<ReplayCommandLine>{.name = "--trace",
                                 .value_name = "FILE",
                                 .help = "one line of JSON a frame",
                                 .text = &ReplayCommandLine::trace},
    OptionRow<ReplayCommandLine>{.name = "--help",
                                 .alias = "-h",
                                 .help = "this text",
                                 .use = OPTION_ALONE,
                                 .flag = &ReplayCommandLine::help},
    OptionRow<ReplayCommandLine>{.name = "--version",
                                 .help = "the version",
                                 .use = OPTION_ALONE,
                                 .flag = &ReplayCommandLine::version},
};
// The rows are checked when the program is compiled, so a row that fails option_rows_fit stops the
// build.
static_assert(option_rows_fit(REPLAY_OPTIONS));
