// carblast-check: companion checks of the game's data files.
//
//   carblast-check COMMAND ARGS...
//   carblast-check --help | --version
#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "carblast_version.h"
#include "check.h"
#include "check_options.h"
#include "lint.h"
#include "platform/standard_output.h"
#include "program/messages.h"

namespace {

// A new subcommand is one more row here and a source file of its own.
constexpr std::array COMMANDS{
    CheckCommand{"numbers",
                 [](std::string_view lead) { return options_synopsis(lead, NUMBERS_OPTIONS); },
                 "print the numbers the game reads from FILE, one per line", check_numbers},
    CheckCommand{"lint", [](std::string_view lead) { return options_synopsis(lead, LINT_OPTIONS); },
                 "report what would go wrong silently in the game's data files (DIR: the "
                 "folder that holds dat/)",
                 check_lint},
    CheckCommand{"link", [](std::string_view lead) { return options_synopsis(lead, LINK_OPTIONS); },
                 "print the level link (BASE#level=...) that plays the level file FILE, or "
                 "the run link (BASE#run=...) of a run file",
                 check_link},
    CheckCommand{"unlink",
                 [](std::string_view lead) { return options_synopsis(lead, UNLINK_OPTIONS); },
                 "write the level file that a level link holds, or the run file of a run "
                 "link (- reads the link from standard input)",
                 check_unlink},
    CheckCommand{"levels",
                 [](std::string_view lead) { return options_synopsis(lead, LEVELS_OPTIONS); },
                 "print the levels of the collection (DIR/levels/levels.txt) as the game "
                 "reads them, one a line: line, name, file, title, author",
                 check_levels},
};

// Each command row's synopsis is built from a two-space lead and its name, then six spaces and its
// summary follow. The exit codes come from the constants, so the text stays in step with them.
void print_usage(std::FILE* out) {
    std::fprintf(out, "usage: carblast-check COMMAND ARGS...\n\ncommands:\n");
    for (const CheckCommand& command : COMMANDS) {
        std::fprintf(out, "%s      %s\n",
                     command.synopsis(std::string("  ") + command.name).c_str(), command.summary);
    }
    std::fprintf(out,
                 "  --help, --version\n      this text, the version\n"
                 "\nexit codes: 0 done, %d lint found errors, %d a file cannot be opened or\n"
                 "what it holds is refused, %d wrong arguments, %d output failed.\n%s",
                 LINT_FOUND_ERRORS, CHECK_CANNOT_OPEN, CHECK_USAGE, CHECK_OUTPUT_FAILED,
                 see_more("carblast-check(1)").c_str());
}

// Runs the command line; main() adds the check of standard output.
int run(int argc, char** argv) {
    // With no command at all, the usage goes to standard error with the usage exit code.
    if (argc < 2) {
        print_usage(stderr);
        return CHECK_USAGE;
    }
    // Help that was asked for goes to standard output and ends with CHECK_OK.
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        print_usage(stdout);
        return CHECK_OK;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        std::puts("carblast-check " CARBLAST_VERSION);
        return CHECK_OK;
    }
    // The first row whose name matches gets the arguments after the command name. For example,
    // `carblast-check lint DIR` calls check_lint(1, {"DIR"}).
    for (const CheckCommand& command : COMMANDS) {
        if (std::strcmp(argv[1], command.name) == 0) {
            return command.run(argc - 2, argv + 2);
        }
    }
    // An unknown command gets the message, a blank line and the full usage, all on standard error.
    say("carblast-check: unknown command '%s'", argv[1]);
    std::fputc('\n', stderr);
    print_usage(stderr);
    return CHECK_USAGE;
}
}  // namespace

int main(int argc, char** argv) {
    // When the late check of standard output fails, CHECK_OUTPUT_FAILED replaces the command's own
    // code, even LINT_FOUND_ERRORS or CHECK_USAGE.
    const int code = run(argc, argv);
    // What a command printed may still sit in the buffer: a full disk shows
    // only now. A command that failed to write has said so.
    if (code != CHECK_OUTPUT_FAILED && !standard_output_written("carblast-check")) {
        return CHECK_OUTPUT_FAILED;
    }
    return code;
}
