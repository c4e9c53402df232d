// The subcommands of carblast-check. Each one lives in a source file of its
// own, takes the arguments after its name and returns the exit code.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "program/options.h"

// Exit codes shared by the subcommands.
inline constexpr int CHECK_OK = 0;
inline constexpr int CHECK_CANNOT_OPEN = 2;     // a file named on the command line
inline constexpr int CHECK_USAGE = EXIT_USAGE;  // arguments the subcommand does not take
inline constexpr int CHECK_OUTPUT_FAILED = 74;

struct CheckCommand {
    const char* name;
    // `lead` and the arguments after the name, from the subcommand's table
    // (check_options.h), for the help text.
    std::string (*synopsis)(std::string_view lead);
    const char* summary;  // one line for the help text
    int (*run)(int argc, char** argv);
};

// Each takes the arguments after its name (its table is in check_options.h)
// and returns the exit code; main calls one, once.
int check_numbers(int argc, char** argv);
// A run file gives its run link.
int check_link(int argc, char** argv);
// Exit code LINK_REFUSED for a link that holds no level or no whole run
// (link returns it too for a run file that is refused): input that cannot
// be used, like a file that cannot be opened, and not lint's 1.
inline constexpr int LINK_REFUSED = CHECK_CANNOT_OPEN;
int check_unlink(int argc, char** argv);
