// The carblast executable on the desktop:
//
//   carblast [--data DIR] [LEVEL]      carblast --help | --version
//
// With no arguments it starts exactly as designed: every data file from
// dat/ in the working directory. Anything the command line names is read,
// or refused with one sentence and exit code 2, before a window opens.
#include <cstdio>
#include <string>
#include <utility>

#include "carblast_version.h"
#include "data/named_level.h"
#include "game/command_line.h"
#include "game/data_folder.h"
#include "game/frame_loop.h"
#include "platform/level_drop.h"
#include "platform/program.h"

namespace {

// What the command line asks for, done before the game starts: the level
// first, as its name is relative to the folder the game was started in,
// then the data folder. -1 to start the game, else the exit code.
int prepare(const CommandLine& line) {
    std::string sentence;
    if (line.level != nullptr) {
        NamedLevel level;
        if (!level_from_argument(line.level, level, sentence)) {
            std::fprintf(stderr, "carblast: %s\n", sentence.c_str());
            return EXIT_BAD_LEVEL;
        }
        start_options.level_from_bytes = true;
        start_options.level_bytes = std::move(level.bytes);
        set_level_title(level.title.c_str());
    }
    if (line.data != nullptr) {
        if (!enter_data_folder(line.data, sentence)) {
            std::fprintf(stderr, "carblast: %s\n", sentence.c_str());
            return EXIT_BAD_LEVEL;
        }
        start_options.data_folder = line.data;
    }
    start_options.report_data_files = true;
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    CommandLine line;
    std::string error;
    if (parse_command_line(argc, argv, line, error) != COMMAND_LINE_RUN) {
        std::fprintf(stderr, "carblast: %s\n%s", error.c_str(), command_line_usage().c_str());
        return EXIT_USAGE;
    }
    if (line.help) {
        std::fputs(command_line_help().c_str(), stdout);
        return 0;
    }
    if (line.version) {
        std::puts("carblast " CARBLAST_VERSION);
        return 0;
    }
    const int exit_code = prepare(line);
    if (exit_code >= 0) {
        return exit_code;
    }
    platform_run(game_main);
}
