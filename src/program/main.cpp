// The carblast executable on the desktop:
//
//   carblast [--data DIR] [--record FILE] [--watch RUN] [LEVEL]
//   carblast --levels | --help | --version
//
// With no arguments it starts exactly as designed: every data file from
// dat/ in the working directory. Anything the command line names is read,
// or refused with one sentence and exit code 2, before a window opens.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "carblast_version.h"
#include "data/data_paths.h"
#include "data/link_codec.h"
#include "data/printable_text.h"
#include "data/run_file.h"
#include "game/frame_loop.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/level_drop.h"
#include "platform/output_file.h"
#include "platform/program.h"
#include "platform/standard_output.h"
#include "program/command_line.h"
#include "program/data_folder.h"
#include "program/level_collection.h"
#include "program/messages.h"
#include "program/named_level.h"
#include "program/run_source.h"
#include "program/run_store.h"
#include "program/watch_main.h"

namespace {

// What the game starts from, made here from the command line before the
// game starts, and the run to watch with --watch; handed to the game's
// thread through platform_run.
StartOptions options;
WatchStart watching;

// Where the run of this game goes when it ends: --record's file, else the
// last run's, whose folders are made when missing.
std::string run_path;
bool run_folders = false;
// The LEVEL argument's file, absolute; "" for a link or no LEVEL.
std::string level_argument_path;

// Keeps a finished game's run: the game Esc ended where the run goes, a
// game that a dropped level ended in the state folder's history of last
// runs (with --record too, whose file is the last game's). A failure is one
// line on stderr; the game goes on or ends as it would have.
void keep_run(const RunRecorder& recorder, bool dropped) {
    if (recorder.level.size() > RUN_MAX_LEVEL_BYTES) {  // a level dropped onto the window
        say("carblast: the level is larger than 1 MiB; the game's run is not kept");
        return;
    }
    const std::string path = dropped && !run_folders ? last_run_path_here() : run_path;
    if (path.empty()) {
        say("carblast: %s; the game before the dropped level is not kept",
            no_state_folder_reason());
        return;
    }
    std::string reason;
    if (!store_run(path, recorder_text(recorder), dropped || run_folders, reason)) {
        say("carblast: %s: the run is not kept: %s", path.c_str(), reason.c_str());
    }
}

// Where the run goes, named before --data changes the working folder.
void choose_run_path(const CommandLine& line) {
    if (line.record != nullptr && std::string_view(line.record) == "-") {
        run_path = "-";  // standard output, as for the tools
    } else if (line.record != nullptr) {
        run_path = absolute_path(line.record);
    } else {
        run_path = last_run_path_here();
        run_folders = true;
    }
}

// Records the game: its level read from the bytes the run keeps. Without a
// LEVEL, those are the level file's, read here as the game would read them;
// a missing level file (or one that is no regular file) is left to the game,
// which reads zeros, as it does from the empty level the run then keeps.
void prepare_recording() {
    if (run_path.empty()) {
        say("carblast: %s; the game's run is not kept", no_state_folder_reason());
        return;
    }
    if (!options.level_from_bytes) {
        std::string path;
        std::string reason;
        if (!take_level_for_run(options, path, reason)) {
            say("carblast: %s: %s; the game's run is not kept", path.c_str(), reason.c_str());
            return;
        }
    } else if (options.level_bytes.size() > RUN_MAX_LEVEL_BYTES) {
        say("carblast: the level is larger than 1 MiB; the game's run is not kept");
        return;
    }
    options.keep_run = keep_run;
}

// --record's target, judged before the window opens, in the data folder:
// none of the files the game reads (the LEVEL named, its data files) may be
// it, and it must be a file that can be written once the game ends. False
// after one sentence on stderr.
bool record_target_usable(const CommandLine& line) {
    if (line.record == nullptr) {
        return true;
    }
    std::vector<std::string> inputs;
    if (!level_argument_path.empty()) {
        inputs.push_back(level_argument_path);
    }
    for (const char* data_file : {LEVEL_FILE, FONT_FILE, CAR_FILE, WALL_FILE, PROJECTILE_FILE}) {
        std::string path = data_file;
        std::replace(path.begin(), path.end(), '\\', '/');
        inputs.push_back(std::move(path));
    }
    for (const std::string& input : inputs) {
        if (output_clashes(run_path, input, true)) {
            say("carblast: --record %s: that is %s, which the game reads", line.record,
                input == level_argument_path ? "the LEVEL" : input.c_str());
            return false;
        }
    }
    std::string reason;
    if (!output_check(run_path, reason)) {
        say("carblast: --record %s: %s", line.record, reason.c_str());
        return false;
    }
    return true;
}

// Plays `level` and names it in the window's title.
void play_level(NamedLevel& level) {
    options.level_from_bytes = true;
    options.level_bytes = std::move(level.bytes);
    set_level_title(printable_name(level.title).c_str());
}

// Enters the --data folder, if one is given, and finds the data as the game
// will; false after one sentence on stderr.
bool enter_data(const CommandLine& line) {
    if (line.data != nullptr) {
        std::string sentence;
        if (!enter_data_folder(line.data, sentence)) {
            say("carblast: %s", sentence.c_str());
            return false;
        }
        options.data_folder = line.data;
    }
    options.report_data_files = true;
    find_data_beside_program();
    return true;
}

// The level's file as --record will compare it (a link names no file).
void name_level_file(const std::string& file) {
    level_argument_path = absolute_path(file);
}

// A run that was dropped onto the window while a game was played (its
// run already kept): watched from here on, on the game's thread, as --watch
// watches. The drop reader has read it whole.
[[noreturn]] void watch_dropped_run(const std::string& run_text, const std::string& title) {
    RunPlace place{};
    if (read_run_file(run_text, watching.run, place) != RUN_OK) {
        say("carblast: the dropped run cannot be read");
        end_program(1);
    }
    watching.name = title;
    // What the data files lack was said when the game started.
    static StartOptions watch_options;
    watch_options = options;
    watch_options.report_data_files = false;
    watch_options.keep_run = nullptr;
    watch_options.watch_dropped_run = nullptr;
    watch_main(watching, watch_options);
}

// What the command line asks for, done before the game starts: the level
// file or link (read by main, as its name is relative to the folder the
// game was started in), then the data folder, and there a level of the
// collection by its short name. -1 to start the game, else the exit code.
int prepare(const CommandLine& line, NamedLevel& level) {
    std::string sentence;
    const bool from_collection = line.level != nullptr && names_collection_level(line.level);
    if (line.level != nullptr && !from_collection) {
        play_level(level);
        // Named before --data changes the working folder.
        if (name_is_taken(line.level)) {
            name_level_file(line.level);
        }
    }
    choose_run_path(line);
    // The level the run keeps is read from where the game will find it.
    if (!enter_data(line)) {
        return EXIT_BAD_LEVEL;
    }
    if (from_collection) {
        std::string file;
        if (!level_from_collection(line.level, level, sentence, &file)) {
            say("carblast: %s", sentence.c_str());
            return EXIT_BAD_LEVEL;
        }
        play_level(level);
        name_level_file(file);
    }
    if (!record_target_usable(line)) {
        return EXIT_BAD_LEVEL;
    }
    prepare_recording();
    options.watch_dropped_run = watch_dropped_run;
    return -1;
}

// The run being watched shown from its start: its level is the game's, and
// the title names it.
void show_watch_start() {
    options.level_from_bytes = true;
    options.level_bytes = watching.run.level;
    const std::string title = watch_title(
        watching.name, 0, static_cast<int64_t>(watching.run.letters.size()), WatchControl{}, "");
    set_level_title(title.c_str());
}

// carblast --levels: the collection in the data folder, a line a level.
int list_levels(const CommandLine& line) {
    if (!enter_data(line)) {
        return EXIT_BAD_LEVEL;
    }
    LevelCollection collection;
    std::string sentence;
    if (!load_level_collection(collection, sentence)) {
        say("carblast: %s", sentence.c_str());
        return EXIT_BAD_LEVEL;
    }
    std::fputs(collection_listing(collection).c_str(), stdout);
    return standard_output_written("carblast") ? 0 : 1;
}

// The run --watch names, read before --data changes the working folder;
// its level is the game's. False after one sentence on stderr.
bool prepare_watch(const char* source) {
    std::string message;
    if (!load_run(source, watching.run, message)) {
        say("carblast: %s", message.c_str());
        return false;
    }
    const std::string text = source;
    if (text == "-") {
        watching.name = "standard input";
    } else if (text.find(RUN_LINK_KEY) != std::string::npos) {
        watching.name = RUN_LINK_TITLE;
    } else {
        watching.name = printable_name(text.substr(text.find_last_of(PATH_SEPARATORS) + 1));
    }
    show_watch_start();
    return true;
}

// Watches `watching` until Esc, from the data folder; the exit code when
// that folder cannot be used.
int watch(const CommandLine& line) {
    if (!enter_data(line)) {
        return EXIT_BAD_LEVEL;
    }
    set_drop_reader(read_dropped_level);
    platform_run([] { watch_main(watching, options); });
}

// A run named as the LEVEL is watched as --watch watches it; a watched run
// records nothing, so --record with it is refused.
int watch_level_run(const CommandLine& line, NamedLevel& level) {
    if (line.record != nullptr) {
        say("carblast: %s is a run, which is watched and records nothing: --record %s does "
            "not go with it",
            printable_name(line.level).c_str(), printable_name(line.record).c_str());
        return EXIT_BAD_LEVEL;
    }
    watching.run = std::move(level.run);
    watching.name = printable_name(level.title);
    show_watch_start();
    return watch(line);
}

}  // namespace

int main(int argc, char** argv) {
    CommandLine line;
    std::string error;
    if (parse_command_line(argc, argv, line, error) != COMMAND_LINE_RUN) {
        say("carblast: %s", error.c_str());
        std::fputs(command_line_usage().c_str(), stderr);
        return EXIT_USAGE;
    }
    if (line.help || line.version) {
        std::fputs(line.help ? command_line_help().c_str() : "carblast " CARBLAST_VERSION "\n",
                   stdout);
        return standard_output_written("carblast") ? 0 : 1;
    }
    if (line.levels) {
        return list_levels(line);
    }
    if (line.watch != nullptr) {
        return prepare_watch(line.watch) ? watch(line) : EXIT_BAD_LEVEL;
    }
    NamedLevel level;
    if (line.level != nullptr && !names_collection_level(line.level)) {
        std::string sentence;
        if (!level_from_argument(line.level, level, sentence)) {
            say("carblast: %s", sentence.c_str());
            return EXIT_BAD_LEVEL;
        }
        if (level.is_run) {
            return watch_level_run(line, level);
        }
    }
    const int exit_code = prepare(line, level);
    if (exit_code >= 0) {
        return exit_code;
    }
    set_drop_reader(read_dropped_level);
    platform_run([] { game_main(options); });
}
