// carblast-replay: plays a scripted game, or a recorded run, without a
// window and reports it. Its options are REPLAY_OPTIONS (replay_options.h).
//
// An output named "-" goes to standard output, after the summary. Exit
// codes: 0 done; 1 an output could not be written, or a run that does not
// reach its recorded end; 2 an unreadable or malformed script or run, or a
// data directory that cannot be entered (nothing is run then); 64 wrong
// arguments.

#include <algorithm>
#include <array>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "carblast_version.h"
#include "data/data_paths.h"
#include "data/level_map.h"
#include "data/number_list.h"
#include "data/run_file.h"
#include "game/frame_loop.h"
#include "gif_writer.h"
#include "platform/display.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/output_file.h"
#include "platform/standard_output.h"
#include "program/messages.h"
#include "program/run_source.h"
#include "replay_options.h"
#include "replay_run.h"
#include "replay_script.h"

namespace {

// What --help says around the table's lines; carblast-replay(1) tells it in
// full.
constexpr const char* ABOUT =
    "Plays the game without a window on a virtual clock, fed by a script or a\n"
    "recorded run, and prints how it ended as one line of JSON.\n";

// The help's last part, with this system's words.
std::string more() {
    return std::string("An ordinary output file is replaced whole or not at all;\n") +
           WRITTEN_THROUGH_SHOWN +
           " is written through; - is standard output.\n"
           "Two options naming one file, or an output naming the script, are refused.\n"
           "\n"
           "Script: one entry a line, '<ms> ACTION', ms never decreasing:\n"
           "  press KEY, release KEY, repeat KEY, pointer, close, focus-lost,\n"
           "  focus-gained, stall MS, end\n"
           "KEY: Esc, Ctrl, Up, Down, Left, Right, KP8, KP2, KP4, KP6 or a scan code\n"
           "0 to 127. Blank lines and lines starting with # are ignored.\n"
           "\n"
           "Exit codes: 0 done, 1 an output could not be written or a run that does\n"
           "not replay to its recorded end, 2 a script or run that cannot be read or\n"
           "parsed or a data folder that cannot be entered, 64 wrong arguments\n"
           "(nothing run in either case). " +
           see_more("carblast-replay(1)");
}

// Exit codes, as carblast-check has them: 2 for input that cannot be used
// (a script that cannot be read or parsed, a data folder that cannot be
// entered), EXIT_USAGE for arguments the tool does not take.
constexpr int REPLAY_BAD_INPUT = 2;

int usage_error(const std::string& message) {
    return options_wrong(REPLAY_PROGRAM, REPLAY_OPTIONS, message);
}

// The outputs, in the order their clashes are told.
constexpr std::array OUTPUT_OPTIONS{&ReplayCommandLine::png,       &ReplayCommandLine::start_png,
                                    &ReplayCommandLine::level_out, &ReplayCommandLine::trace,
                                    &ReplayCommandLine::gif,       &ReplayCommandLine::record};

// The name of the option whose value goes to `text`, from the table.
const char* option_name(const char* ReplayCommandLine::*text) {
    for (const OptionRow<ReplayCommandLine>& row : REPLAY_OPTIONS) {
        if (row.text == text) {
            return row.name;
        }
    }
    return "";
}

// Output paths are taken from the directory the tool was started in, not
// from the data directory the run moves into.
std::string output_path(const std::string& path) {
    if (path == "-") {
        return path;  // standard output
    }
    return absolute_path(path);
}

// The game reads a data file that is no regular file, or the part of one
// past the size limit, as zeros and says nothing; the tool says so, since
// the run then shows something other than the files seem to hold.
// Departure: when pictures are drawn (`drawn`), a font or sprite file that
// cannot be read at all is said too: the pictures lack what it draws. Files are named as
// below `folder` (the data folder, entered already), or as "dat/..." when
// it is "".
void warn_about_data_files(const std::string& folder, bool drawn) {
    struct DataFile {
        const char* path;
        const char* drawn;  // what the pictures lack without it; nullptr: never drawn
    };
    constexpr std::array<DataFile, 5> files{{{LEVEL_FILE, nullptr},
                                             {FONT_FILE, "score"},
                                             {CAR_FILE, "car"},
                                             {WALL_FILE, nullptr},
                                             {PROJECTILE_FILE, "shots"}}};
    for (const DataFile& data : files) {
        std::string path = data.path;
        std::replace(path.begin(), path.end(), '\\', '/');
        // A found folder is the system's own path, and so is the name below it.
        std::string shown = path;
        if (!folder.empty()) {
            std::replace(shown.begin(), shown.end(), '/', PATH_SEPARATOR);
            shown.insert(0, 1, PATH_SEPARATOR);
            shown.insert(0, folder);
        }
        FileOpenFailure failure;
        std::FILE* file = open_regular_file(path.c_str(), failure);
        if (failure.status == FILE_READ_NOT_REGULAR) {
            say("carblast-replay: %s: not a regular file; the game reads it as zeros",
                shown.c_str());
        } else if (file == nullptr && drawn && data.drawn != nullptr) {
            say("carblast-replay: %s: %s; the pictures show no %s", shown.c_str(),
                failure.status == FILE_READ_MISSING ? "no such file" : failure.words.c_str(),
                data.drawn);
        }
        if (file == nullptr) {
            continue;  // the game reads zeros, as designed
        }
        // A byte past the limit shows a larger file whatever its size.
        if (std::fseek(file, static_cast<long>(NUMBER_FILE_LIMIT), SEEK_SET) == 0 &&
            std::fgetc(file) != EOF) {
            say("carblast-replay: %s: larger than %" PRId64
                " bytes; the game reads only that much of it",
                shown.c_str(), NUMBER_FILE_LIMIT);
        }
        (void)std::fclose(file);  // opened for reading: its close loses nothing
    }
}

// A progress line on stderr, once a second, for a person watching a long
// run at a terminal; rewritten in place and cleared at the end.
struct ProgressLine {
    std::chrono::steady_clock::time_point next;
    bool shown = false;
};

void show_progress(void* context, int64_t now_ms, int64_t end_ms, int64_t frames) {
    auto& line = *static_cast<ProgressLine*>(context);
    const auto now = std::chrono::steady_clock::now();
    if (now < line.next) {
        return;
    }
    line.next = now + std::chrono::seconds(1);
    const double percent =
        end_ms > 0 ? 100.0 * static_cast<double>(now_ms) / static_cast<double>(end_ms) : 100.0;
    std::fprintf(stderr,
                 "\rcarblast-replay: %" PRId64 " of %" PRId64 " ms of game time (%.1f%%), %" PRId64
                 " frames\x1b[K",
                 now_ms, end_ms, percent, frames);
    (void)std::fflush(stderr);  // a progress line that fails to show has nowhere to say so
    line.shown = true;
}

// Reads the command line into line. Returns -1 when the run goes on, else
// the exit code to end with (after --help or --version, or a usage error
// already said).
int read_command_line(int argc, char** argv, ReplayCommandLine& line) {
    std::string error;
    if (!parse_options(REPLAY_OPTIONS, argc - 1, argv + 1, line, error)) {
        return usage_error(error);
    }
    if (line.help) {
        std::fputs(options_help(REPLAY_PROGRAM, REPLAY_OPTIONS, ABOUT, more()).c_str(), stdout);
        return 0;
    }
    if (line.version) {
        std::puts("carblast-replay " CARBLAST_VERSION);
        return 0;
    }
    if (line.record != nullptr && line.run != nullptr) {
        return usage_error("--record records a scripted game; a run is one already");
    }
    return -1;
}

// Refuses outputs that would lose something when written together: two
// options naming one file, an output naming the script or the run, or an
// output replacing the file that standard output (the summary) goes to. A
// message and false when one does.
bool outputs_are_apart(const ReplayCommandLine& line) {
    for (size_t i = 0; i < OUTPUT_OPTIONS.size(); ++i) {
        const char* name = option_name(OUTPUT_OPTIONS[i]);
        const char* path = line.*OUTPUT_OPTIONS[i];
        if (path == nullptr) {
            continue;
        }
        for (size_t j = i + 1; j < OUTPUT_OPTIONS.size(); ++j) {
            const char* other = line.*OUTPUT_OPTIONS[j];
            if (other != nullptr && output_clashes(path, other, false)) {
                usage_error(std::string(name) + " and " + option_name(OUTPUT_OPTIONS[j]) +
                            " name one file, " + path + ", and one would be lost");
                return false;
            }
        }
        for (const char* input : {line.script, line.run}) {
            if (input != nullptr && std::string_view(input) != "-" &&
                output_clashes(path, input, true)) {
                usage_error(std::string(name) + " names the " +
                            (input == line.script ? "script" : "run") + ", " + path +
                            ", which would be overwritten");
                return false;
            }
        }
        if (output_clashes(path, "-", false)) {
            usage_error(std::string(name) + " names the file that standard output goes to, " +
                        path + ", and the summary would be lost");
            return false;
        }
    }
    return true;
}

// Reads and parses the script at path: a regular file of at most
// REPLAY_SCRIPT_LIMIT bytes (a FIFO or a device could block or never end,
// so they are refused unread). False, with the message said, when it
// cannot be read or has a fault.
bool load_script(const char* path, ReplayScript& script) {
    std::string text;
    std::string why;
    const FileReadStatus status =
        read_regular_file(path, static_cast<size_t>(REPLAY_SCRIPT_LIMIT), text, why);
    if (status != FILE_READ_OK) {
        say("carblast-replay: %s: cannot read the script: %s%s", path, why.c_str(),
            status == FILE_READ_TOO_LARGE ? ", the most a script may hold" : "");
        return false;
    }
    ScriptError error;
    if (!parse_replay_script(text, script, error)) {
        say("carblast-replay: %s:%d:%d: %s", path, error.line, error.column, error.message.c_str());
        return false;
    }
    return true;
}

// Reads the run --run names; false, with the message said, when it cannot
// be read or is refused.
bool load_run_source(const char* source, RunFile& run) {
    std::string message;
    if (!load_run(source, run, message)) {
        say("carblast-replay: %s", message.c_str());
        return false;
    }
    return true;
}

// The outputs, named from the directory the tool was started in.
struct Outputs {
    std::optional<std::string> trace;
    std::optional<std::string> png;
    std::optional<std::string> start_png;
    std::optional<std::string> level_out;
    std::optional<std::string> record;
    std::optional<std::string> gif;
};

Outputs absolute_outputs(const ReplayCommandLine& line) {
    const auto absolute = [](const char* path) {
        return path != nullptr ? std::optional(output_path(path)) : std::nullopt;
    };
    return Outputs{absolute(line.trace),     absolute(line.png),    absolute(line.start_png),
                   absolute(line.level_out), absolute(line.record), absolute(line.gif)};
}

// What a run left: how it ended, and the outputs that report on it.
struct Played {
    ReplayOutcome outcome;
    RunEnd reached;              // --run: the end line's state the replay reached
    RunRecorder recorder;        // --record: the frames and end of the scripted game
    std::vector<uint8_t> start;  // --start-png: the picture after the first frame
};

// Who sees the frames' pictures: the GIF, every one; the start picture, the
// first.
struct PictureTakers {
    GifWriter* gif;
    std::vector<uint8_t>* start;
};

void add_picture(void* context, const uint8_t* pixels, int64_t frame) {
    const PictureTakers& takers = *static_cast<const PictureTakers*>(context);
    if (takers.gif != nullptr) {
        gif_add(*takers.gif, pixels);
    }
    if (takers.start != nullptr && frame == 1) {
        *takers.start = start_picture(pixels);
    }
}

// Plays the script or the run, with a progress line at a terminal, and
// gives every frame's picture to the GIF when one is open.
void play(const ReplayCommandLine& line, const StartOptions& start, const ReplayScript& script,
          const RunFile& run, OutputFile* trace, GifWriter* gif, Played& played) {
    ProgressLine progress_line{std::chrono::steady_clock::now() + std::chrono::seconds(1)};
    const ReplayProgress progress{show_progress, &progress_line};
    // A progress line only where a person watches standard error.
    const ReplayProgress* shown = standard_error_is_terminal() ? &progress : nullptr;
    PictureTakers takers{gif, line.start_png != nullptr ? &played.start : nullptr};
    const FramePictures pictures{add_picture, &takers};
    const FramePictures* seen = gif != nullptr || takers.start != nullptr ? &pictures : nullptr;
    if (line.run != nullptr) {
        played.outcome = run_replay_run(run, trace, played.reached, shown, seen);
    } else {
        played.outcome =
            run_replay(line.script != nullptr ? &script : nullptr, trace, shown,
                       line.record != nullptr ? &played.recorder : nullptr, seen, start);
    }
    if (gif != nullptr && played.outcome.frames == 0) {
        gif_add(*gif, screen_framebuffer(), 0);  // a run of no frames: the start, for no time
    }
    if (takers.start != nullptr && played.outcome.frames == 0) {
        played.start = start_picture(screen_framebuffer());
    }
    if (progress_line.shown) {
        std::fputs("\r\x1b[K", stderr);
    }
}

// Enters the data folder, says what the game will read there as zeros, and,
// for --record, reads the level bytes the recorded game starts from (a
// recorded game reads its level from the very bytes the run keeps). False,
// with the message said, when the run cannot start.
bool enter_data(const ReplayCommandLine& line, StartOptions& start) {
    // --data wins; else the working folder's dat/, or the installed data.
    const std::string folder =
        line.data != nullptr ? line.data : data_folder_from_program(CARBLAST_DATA_FROM_TOOLS);
    std::string words;
    const FolderStatus entered =
        line.data != nullptr || !folder.empty() ? enter_folder(folder.c_str(), words) : FOLDER_OK;
    if (entered != FOLDER_OK) {
        say("carblast-replay: %s: cannot enter the data directory: %s", folder.c_str(),
            entered == FOLDER_MISSING      ? "no such folder"
            : entered == FOLDER_NOT_FOLDER ? "not a folder"
                                           : words.c_str());
        return false;
    }
    const bool drawn = line.png != nullptr || line.start_png != nullptr || line.gif != nullptr ||
                       line.trace != nullptr;
    // Files below --data are named as they always were, below its DIR;
    // found data by its full path, which the player never typed.
    warn_about_data_files(line.data != nullptr ? "" : folder, drawn);
    std::string path;
    std::string reason;
    if (line.record != nullptr && !take_level_for_run(start, path, reason)) {
        say("carblast-replay: %s: cannot record the run: %s", path.c_str(), reason.c_str());
        return false;
    }
    return true;
}

// Opens the outputs written while the game runs: the trace and the GIF.
// False, with the message said and nothing left open, when one cannot be
// written.
bool open_run_outputs(const ReplayCommandLine& line, const Outputs& outputs, OutputFile& trace,
                      GifWriter& gif) {
    std::string why;
    if (outputs.trace && !output_open(trace, *outputs.trace, why)) {
        say("carblast-replay: %s: cannot write the trace: %s", line.trace, why.c_str());
        return false;
    }
    if (outputs.gif && !gif_open(gif, *outputs.gif, why)) {
        say("carblast-replay: %s: cannot write the GIF: %s", line.gif, why.c_str());
        output_abandon(trace);
        return false;
    }
    return true;
}

// Ends the outputs written while the game ran. 0, or 1 when one of them
// could not be written; both are ended either way.
int close_run_outputs(const ReplayCommandLine& line, const Outputs& outputs, OutputFile& trace,
                      GifWriter& gif) {
    int status = 0;
    std::string why;
    if (outputs.trace && !output_commit(trace, why)) {
        say("carblast-replay: %s: cannot write the trace: %s", line.trace, why.c_str());
        status = 1;
    }
    if (outputs.gif && !gif_close(gif, why)) {
        say("carblast-replay: %s: cannot write the GIF: %s", line.gif, why.c_str());
        status = 1;
    }
    return status;
}

// The outputs written after the run: the picture, the level and the
// recorded run. 0, or 1 when one of them could not be written.
int write_final_outputs(const ReplayCommandLine& line, const Outputs& outputs,
                        const Played& played) {
    const RunRecorder& recorder = played.recorder;
    int status = 0;
    std::string why;
    if (outputs.start_png && !write_start_png(outputs.start_png->c_str(), played.start, why)) {
        std::fprintf(stderr, "carblast-replay: %s: cannot write the picture: %s\n", line.start_png,
                     why.c_str());
        status = 1;
    }
    if (outputs.png && !write_screen_png(outputs.png->c_str(), screen_framebuffer(), why)) {
        say("carblast-replay: %s: cannot write the picture: %s", line.png, why.c_str());
        status = 1;
    }
    if (outputs.level_out && !write_output(*outputs.level_out, level_file_text(level_map), why)) {
        say("carblast-replay: %s: cannot write the level: %s", line.level_out, why.c_str());
        status = 1;
    }
    if (outputs.record && !write_output(*outputs.record, recorder_text(recorder), why)) {
        say("carblast-replay: %s: cannot write the run: %s", line.record, why.c_str());
        status = 1;
    }
    return status;
}

// 0 when the run reached its recorded end (or no run was played), else 1
// with the first field that differs said.
int check_run_end(const ReplayCommandLine& line, const RunFile& run, const RunEnd& reached) {
    if (line.run == nullptr) {
        return 0;
    }
    const std::string difference = run_end_difference(reached, run.end);
    if (difference.empty()) {
        return 0;
    }
    say("carblast-replay: the run does not replay to its recorded end: %s", difference.c_str());
    return 1;
}

// Runs the command line; main() adds the check of standard output.
int replay(int argc, char** argv) {
    ReplayCommandLine line;
    const int read = read_command_line(argc, argv, line);
    if (read >= 0) {
        return read;
    }
    if (!outputs_are_apart(line)) {
        return EXIT_USAGE;
    }
    ReplayScript script;
    RunFile run;
    if ((line.script != nullptr && !load_script(line.script, script)) ||
        (line.run != nullptr && !load_run_source(line.run, run))) {
        return REPLAY_BAD_INPUT;
    }
    const Outputs outputs = absolute_outputs(line);
    StartOptions start;
    if (!enter_data(line, start)) {
        return REPLAY_BAD_INPUT;
    }
    OutputFile trace;
    static GifWriter gif;
    if (!open_run_outputs(line, outputs, trace, gif)) {
        return 1;
    }

    Played played{};
    play(line, start, script, run, outputs.trace ? &trace : nullptr, outputs.gif ? &gif : nullptr,
         played);

    int status = close_run_outputs(line, outputs, trace, gif);
    std::printf("%s\n", outcome_json(played.outcome).c_str());
    // Every output is written, and the end checked, whatever failed before.
    status |= write_final_outputs(line, outputs, played);
    status |= check_run_end(line, run, played.reached);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    const int status = replay(argc, argv);
    // What was printed (the summary, an output named "-", --help) may still
    // sit in the buffer: a full disk shows only now.
    if (!standard_output_written("carblast-replay") && status == 0) {
        return 1;
    }
    return status;
}
