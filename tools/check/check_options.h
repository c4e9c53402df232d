// The command lines of carblast-check's subcommands, one table each: each
// subcommand reads its arguments, prints its usage and its --help from its
// table, and carblast-check --help lists the subcommands' arguments from
// them too (see program/options.h).
#pragma once

#include <array>
#include <vector>

#include "program/options.h"

// carblast-check numbers: the numbers the game's reader gives for a file.
inline constexpr const char* NUMBERS_PROGRAM = "carblast-check numbers";

// The defaults here, nullptr and false, are what each member holds until parsing stores into it
// through the member pointer in its row of NUMBERS_OPTIONS.
struct NumbersCommandLine {
    const char* file = nullptr;
    const char* count = nullptr;  // --count N, as typed: numbers.cpp reads the number
    bool as_unsigned = false;
    bool help = false;
};

// std::array deduces its element type and size from the initializers, so every row must be the
// same OptionRow<NumbersCommandLine>; a row meant for another command line would not compile here.
inline constexpr std::array NUMBERS_OPTIONS{
    OptionRow<NumbersCommandLine>{.name = "FILE",
                                  .help = "the file to read, as the game reads its data files",
                                  .use = OPTION_REQUIRED,
                                  .text = &NumbersCommandLine::file},
    OptionRow<NumbersCommandLine>{.name = "--count",
                                  .value_name = "N",
                                  .help = "make exactly N reads, as a loader does: zeros past\n"
                                          "the end of the file",
                                  .text = &NumbersCommandLine::count},
    OptionRow<NumbersCommandLine>{.name = "--unsigned",
                                  .help = "print what the reader's unsigned read gives",
                                  .flag = &NumbersCommandLine::as_unsigned},
    OptionRow<NumbersCommandLine>{.name = "--help",
                                  .alias = "-h",
                                  .help = "this text",
                                  .use = OPTION_ALONE,
                                  .flag = &NumbersCommandLine::help},
};
// static_assert makes option_rows_fit run at compile time, so a table it rejects stops the build
// instead of failing at run time; each table below ends with the same check.
static_assert(option_rows_fit(NUMBERS_OPTIONS));

// carblast-check lint: what would go wrong silently in the data files.
inline constexpr const char* LINT_PROGRAM = "carblast-check lint";

// Filled from LINT_OPTIONS; kind stays as typed until lint.cpp reads it, and files gathers the
// FILE operands.
struct LintCommandLine {
    const char* data = nullptr;
    bool strict = false;
    bool verbose = false;
    const char* kind = nullptr;  // --kind, as typed: lint.cpp reads the kind
    // Empty when no FILE is given, which, as the FILE row's help says, makes lint judge the game's
    // five files below DIR/dat.
    std::vector<const char*> files;
    bool help = false;
};

// FILE is the only row with .list, which fills a vector, so it alone takes any number of operands;
// the other rows use .text for one value or .flag for a switch. A \n inside a .help string starts
// a new line of that help text.
inline constexpr std::array LINT_OPTIONS{
    OptionRow<LintCommandLine>{.name = "--data",
                               .value_name = "DIR",
                               .help = "the folder that holds dat/, not dat/ itself (default: the\n"
                                       "current one when it holds dat/, else the installed data)",
                               .text = &LintCommandLine::data},
    OptionRow<LintCommandLine>{
        .name = "--strict", .help = "count warnings as errors", .flag = &LintCommandLine::strict},
    OptionRow<LintCommandLine>{.name = "--verbose",
                               .alias = "-v",
                               .help = "print one line for every file checked, clean ones too",
                               .flag = &LintCommandLine::verbose},
    OptionRow<LintCommandLine>{.name = "--kind",
                               .value_name = "level|font|sprite",
                               .help = "judge every FILE as a level, a font or a sprite",
                               .text = &LintCommandLine::kind},
    OptionRow<LintCommandLine>{.name = "FILE",
                               .help = "the files to judge; without any, the game's five files\n"
                                       "below DIR/dat. A file named like one of them (lev1.dat,\n"
                                       "font.dat, car.dat, wall.dat, proj.dat) is judged as that\n"
                                       "file, any other by its content",
                               .list = &LintCommandLine::files},
    OptionRow<LintCommandLine>{.name = "--help",
                               .alias = "-h",
                               .help = "this text",
                               .use = OPTION_ALONE,
                               .flag = &LintCommandLine::help},
};
static_assert(option_rows_fit(LINT_OPTIONS));

// carblast-check link: the level link of a level file, the run link of a run.
inline constexpr const char* LINK_PROGRAM = "carblast-check link";

// Filled from LINK_OPTIONS; base stays nullptr without --base, and the FILE row's help says a run
// file is told from a level file by its first line.
struct LinkCommandLine {
    const char* file = nullptr;
    const char* base = nullptr;
    bool help = false;
};

// stdout_test.cpp runs link --help with no FILE, so the help row, marked OPTION_ALONE, stands
// without the FILE that is otherwise OPTION_REQUIRED.
inline constexpr std::array LINK_OPTIONS{
    OptionRow<LinkCommandLine>{.name = "FILE",
                               .help = "a level file, or a run file (its first line a run's)",
                               .use = OPTION_REQUIRED,
                               .text = &LinkCommandLine::file},
    OptionRow<LinkCommandLine>{.name = "--base",
                               .value_name = "URL",
                               .help = "the address of the game's page, put before #level= or\n"
                                       "#run=; a fragment of its own is dropped",
                               .text = &LinkCommandLine::base},
    OptionRow<LinkCommandLine>{.name = "--help",
                               .alias = "-h",
                               .help = "this text",
                               .use = OPTION_ALONE,
                               .flag = &LinkCommandLine::help},
};
static_assert(option_rows_fit(LINK_OPTIONS));

// carblast-check unlink: the level file of a level link, the run of a run link.
inline constexpr const char* UNLINK_PROGRAM = "carblast-check unlink";

// output_test.cpp shows output "-" writing to standard output, and an output naming the same file
// as from refused with exit code 64, which is CHECK_USAGE.
struct UnlinkCommandLine {
    const char* link = nullptr;
    const char* from = nullptr;
    const char* output = nullptr;
    bool help = false;
};

// output_test.cpp runs unlink with --from and no LINK, and with - to read standard input; its
// largest link, over 1 MiB, fits in the 4 MiB --from allows but far exceeds the 128 KiB one
// command line argument may be. Unlike the --help row, -o is this row's name and --output its
// alias.
inline constexpr std::array UNLINK_OPTIONS{
    OptionRow<UnlinkCommandLine>{.name = "LINK",
                                 .help = "a level or run link: the whole address, its #level= or\n"
                                         "#run= part, or the text after it; - reads it from\n"
                                         "standard input",
                                 .use = OPTION_REQUIRED,
                                 .text = &UnlinkCommandLine::link},
    OptionRow<UnlinkCommandLine>{.name = "--from",
                                 .value_name = "LINKFILE",
                                 .help = "read the link from the regular file LINKFILE (at most\n"
                                         "4 MiB), for a link too long for a command line",
                                 .use = OPTION_OR_PREVIOUS,
                                 .text = &UnlinkCommandLine::from},
    OptionRow<UnlinkCommandLine>{.name = "-o",
                                 .alias = "--output",
                                 .value_name = "FILE",
                                 .help = "where the level or run file goes; - is standard output",
                                 .use = OPTION_REQUIRED,
                                 .text = &UnlinkCommandLine::output},
    OptionRow<UnlinkCommandLine>{.name = "--help",
                                 .alias = "-h",
                                 .help = "this text",
                                 .use = OPTION_ALONE,
                                 .flag = &UnlinkCommandLine::help},
};
static_assert(option_rows_fit(UNLINK_OPTIONS));

// carblast-check levels: the collection's manifest as the game reads it.
inline constexpr const char* LEVELS_PROGRAM = "carblast-check levels";

// Only --data and --help: with data left nullptr, the folder is the default that the --data row's
// help describes.
struct LevelsCommandLine {
    const char* data = nullptr;
    bool help = false;
};

inline constexpr std::array LEVELS_OPTIONS{
    OptionRow<LevelsCommandLine>{.name = "--data",
                                 .value_name = "DIR",
                                 .help = "the folder that holds levels/ (default: the current\n"
                                         "one when it holds dat/, else the installed collection)",
                                 .text = &LevelsCommandLine::data},
    OptionRow<LevelsCommandLine>{.name = "--help",
                                 .alias = "-h",
                                 .help = "this text",
                                 .use = OPTION_ALONE,
                                 .flag = &LevelsCommandLine::help},
};
static_assert(option_rows_fit(LEVELS_OPTIONS));
