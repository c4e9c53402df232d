// carblast-replay: plays a scripted game, or a recorded run, without a
// window and reports it.
//
//   carblast-replay [--data DIR] [--script FILE | --run FILE|LINK|-]
//                   [--png FILE] [--level-out FILE] [--trace FILE]
//                   [--gif FILE] [--record FILE]
//
// An output named "-" goes to standard output, after the summary. Exit
// codes: 0 done; 1 an output could not be written, or a run that does not
// reach its recorded end; 2 an unreadable or malformed script or run, or a
// data directory that cannot be entered (nothing is run then); 64 wrong
// arguments.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "carblast_version.h"
#include "data/data_paths.h"
#include "data/level_map.h"
#include "data/number_list.h"
#include "data/run_file.h"
#include "program/run_source.h"
#include "game/frame_loop.h"
#include "gif_writer.h"
#include "platform/display.h"
#include "platform/files.h"
#include "platform/output_file.h"
#include "platform/standard_output.h"
#include "replay_run.h"
#include "replay_script.h"

namespace {

constexpr const char* USAGE =
    "usage: carblast-replay [--data DIR] [--script FILE | --run FILE|LINK|-] [--png FILE]\n"
    "                       [--level-out FILE] [--trace FILE] [--record FILE]\n";

struct Options {
    std::optional<std::string> data;
    std::optional<std::string> script;
    std::optional<std::string> png;
    std::optional<std::string> level_out;
    std::optional<std::string> trace;
    std::optional<std::string> run;
    std::optional<std::string> record;
    std::optional<std::string> gif;
};

// What --help adds to the usage line; carblast-replay(1) tells it in full.
constexpr const char* HELP =
    "\nPlays the game without a window on a virtual clock, fed by a script or a\n"
    "recorded run, and prints how it ended as one line of JSON.\n"
    "\n"
    "  --data DIR        the folder that holds dat/ (default: the current one)\n"
    "  --script FILE     the script; without one, one second untouched\n"
    "  --run RUN         a run file, a run link, or - for either on standard\n"
    "                    input: played on its own level to its end line\n"
    "  --record FILE     the scripted game as a run file\n"
    "  --png FILE        the screen at the end as a PNG\n"
    "  --level-out FILE  the level at the end as a level file\n"
    "  --trace FILE      one line of JSON a frame\n"
    "  --gif FILE        every frame's picture as an animated GIF, ten a second\n"
    "  --help, --version this text, the version\n"
    "\n"
    "An ordinary output file is replaced whole or not at all; a device, a FIFO or\n"
    "/dev/stdout is written through; - is standard output. Two options naming\n"
    "one file, or an output naming the script, are refused.\n"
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
    "(nothing run in either case). See carblast-replay(1).\n";

// Exit codes, as carblast-check has them: 2 for input that cannot be used
// (a script that cannot be read or parsed, a data folder that cannot be
// entered), 64 (EX_USAGE) for arguments the tool does not take.
constexpr int REPLAY_BAD_INPUT = 2;
constexpr int REPLAY_USAGE = 64;

int usage_error(const std::string& message) {
    std::fprintf(stderr, "carblast-replay: %s\n%s", message.c_str(), USAGE);
    return REPLAY_USAGE;
}

// Output paths are taken from the directory the tool was started in, not
// from the data directory the run moves into.
std::string absolute_path(const std::string& path) {
    if (path == "-") {
        return path;  // standard output
    }
    std::error_code ignored;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ignored);
    return absolute.empty() ? path : absolute.string();
}

// Reads a script: a regular file of at most REPLAY_SCRIPT_LIMIT bytes. A
// FIFO or a device could block or never end, so they are refused unread.
bool read_script(const std::string& path, std::string& text, std::string& error) {
    const FileReadStatus status =
        read_regular_file(path.c_str(), static_cast<size_t>(REPLAY_SCRIPT_LIMIT), text, error);
    if (status == FILE_READ_TOO_LARGE) {
        error += ", the most a script may hold";
    }
    return status == FILE_READ_OK;
}

// The game reads a data file that is no regular file, or the part of one
// past the size limit, as zeros and says nothing; the tool says so, since
// the run then shows something other than the files seem to hold.
void warn_about_data_files() {
    for (const char* game_path : {LEVEL_FILE, FONT_FILE, CAR_FILE, WALL_FILE, PROJECTILE_FILE}) {
        std::string path = game_path;
        std::replace(path.begin(), path.end(), '\\', '/');
        struct stat status {};
        if (stat(path.c_str(), &status) != 0) {
            continue;  // a missing file reads as zeros, as designed
        }
        if (!S_ISREG(status.st_mode)) {
            std::fprintf(stderr,
                         "carblast-replay: %s: not a regular file; the game reads it as zeros\n",
                         path.c_str());
        } else if (status.st_size > NUMBER_FILE_LIMIT) {
            std::fprintf(stderr,
                         "carblast-replay: %s: larger than %" PRId64
                         " bytes; the game reads only that much of it\n",
                         path.c_str(), NUMBER_FILE_LIMIT);
        }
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

// Reads the command line into options. Returns -1 when the run goes on, else
// the exit code to end with (after --help or --version, or a usage error
// already said).
int parse_options(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(USAGE, stdout);
            std::fputs(HELP, stdout);
            return 0;
        }
        if (arg == "--version") {
            std::puts("carblast-replay " CARBLAST_VERSION);
            return 0;
        }
        std::optional<std::string>* slot = nullptr;
        if (arg == "--data") {
            slot = &options.data;
        } else if (arg == "--script") {
            slot = &options.script;
        } else if (arg == "--png") {
            slot = &options.png;
        } else if (arg == "--level-out") {
            slot = &options.level_out;
        } else if (arg == "--trace") {
            slot = &options.trace;
        } else if (arg == "--run") {
            slot = &options.run;
        } else if (arg == "--record") {
            slot = &options.record;
        } else if (arg == "--gif") {
            slot = &options.gif;
        } else {
            return usage_error("unknown argument '" + std::string(arg) + "'");
        }
        if (i + 1 >= argc) {
            return usage_error(std::string(arg) + " needs a value");
        }
        if (slot->has_value()) {
            return usage_error(std::string(arg) + " is given twice");
        }
        *slot = argv[++i];
    }
    if (options.script && options.run) {
        return usage_error("--script and --run cannot be given together");
    }
    if (options.record && options.run) {
        return usage_error("--record records a scripted game; a run is one already");
    }
    return -1;
}

// Refuses outputs that would lose something when written together: two
// options naming one file, an output naming the script or the run, or an
// output replacing the file that standard output (the summary) goes to. A
// message and false when one does.
bool outputs_are_apart(const Options& options) {
    const std::pair<const char*, const std::optional<std::string>*> outputs[] = {
        {"--png", &options.png},
        {"--level-out", &options.level_out},
        {"--trace", &options.trace},
        {"--gif", &options.gif},
        {"--record", &options.record}};
    for (size_t i = 0; i < std::size(outputs); ++i) {
        const auto& [name, path] = outputs[i];
        if (!path->has_value()) {
            continue;
        }
        for (size_t j = i + 1; j < std::size(outputs); ++j) {
            const auto& [other_name, other] = outputs[j];
            if (other->has_value() && output_clashes(**path, **other, false)) {
                usage_error(std::string(name) + " and " + other_name + " name one file, " + **path +
                            ", and one would be lost");
                return false;
            }
        }
        for (const auto* input : {&options.script, &options.run}) {
            if (input->has_value() && **input != "-" && output_clashes(**path, **input, true)) {
                usage_error(std::string(name) + " names the " +
                            (input == &options.script ? "script" : "run") + ", " + **path +
                            ", which would be overwritten");
                return false;
            }
        }
        if (output_clashes(**path, "-", false)) {
            usage_error(std::string(name) + " names the file that standard output goes to, " +
                        **path + ", and the summary would be lost");
            return false;
        }
    }
    return true;
}

// Reads and parses the script at path; false, with the message said, when
// it cannot be read or has a fault.
bool load_script(const std::string& path, ReplayScript& script) {
    std::string text;
    std::string why;
    if (!read_script(path, text, why)) {
        std::fprintf(stderr, "carblast-replay: %s: cannot read the script: %s\n", path.c_str(),
                     why.c_str());
        return false;
    }
    ScriptError error;
    if (!parse_replay_script(text, script, error)) {
        std::fprintf(stderr, "carblast-replay: %s:%d:%d: %s\n", path.c_str(), error.line,
                     error.column, error.message.c_str());
        return false;
    }
    return true;
}

// The outputs that are written after the run: the picture and the level.
// 0, or 1 when one of them could not be written.
int write_picture_and_level(const Options& options, const std::optional<std::string>& png,
                            const std::optional<std::string>& level_out) {
    int status = 0;
    if (png) {
        std::string error;
        if (!write_screen_png(png->c_str(), screen_framebuffer(), error)) {
            std::fprintf(stderr, "carblast-replay: %s: cannot write the picture: %s\n",
                         options.png->c_str(), error.c_str());
            status = 1;
        }
    }
    if (level_out) {
        std::string why;
        if (!write_output(*level_out, level_file_text(level_map), why)) {
            std::fprintf(stderr, "carblast-replay: %s: cannot write the level: %s\n",
                         options.level_out->c_str(), why.c_str());
            status = 1;
        }
    }
    return status;
}

// The outputs, named from the directory the tool was started in.
struct Outputs {
    std::optional<std::string> trace;
    std::optional<std::string> png;
    std::optional<std::string> level_out;
    std::optional<std::string> record;
    std::optional<std::string> gif;
};

Outputs absolute_outputs(const Options& options) {
    const auto absolute = [](const std::optional<std::string>& path) {
        return path ? std::optional(absolute_path(*path)) : std::nullopt;
    };
    return Outputs{absolute(options.trace), absolute(options.png), absolute(options.level_out),
                   absolute(options.record), absolute(options.gif)};
}

// Reads the run --run names; false, with the message said, when it cannot
// be read or is refused.
bool load_run_source(const std::string& source, RunFile& run) {
    std::string message;
    if (!load_run(source, run, message)) {
        std::fprintf(stderr, "carblast-replay: %s\n", message.c_str());
        return false;
    }
    return true;
}

// What a run left: how it ended, and the outputs that report on it.
struct Played {
    ReplayOutcome outcome;
    RunEnd reached;        // --run: the end line's state the replay reached
    RunRecorder recorder;  // --record: the frames and end of the scripted game
};

void add_picture(void* context, const uint8_t* pixels, int64_t /*frame*/) {
    gif_add(*static_cast<GifWriter*>(context), pixels);
}

// Plays the script or the run, with a progress line at a terminal, and
// gives every frame's picture to the GIF when one is open.
void play(const Options& options, const StartOptions& start, const ReplayScript& script,
          const RunFile& run, OutputFile* trace, GifWriter* gif, Played& played) {
    ProgressLine line{std::chrono::steady_clock::now() + std::chrono::seconds(1)};
    const ReplayProgress progress{show_progress, &line};
    const ReplayProgress* shown = isatty(STDERR_FILENO) != 0 ? &progress : nullptr;
    const FramePictures pictures{add_picture, gif};
    const FramePictures* seen = gif != nullptr ? &pictures : nullptr;
    if (options.run) {
        played.outcome = run_replay_run(run, trace, played.reached, shown, seen);
    } else {
        played.outcome = run_replay(options.script ? &script : nullptr, trace, shown,
                                    options.record ? &played.recorder : nullptr, seen, start);
    }
    if (gif != nullptr && played.outcome.frames == 0) {
        gif_add(*gif, screen_framebuffer(), 0);  // a run of no frames: the start, for no time
    }
    if (line.shown) {
        std::fputs("\r\x1b[K", stderr);
    }
}

// Writes the recorded run of a scripted game. 0, or 1 when it could not be
// written.
int write_recorded_run(const Options& options, const Outputs& outputs,
                       const RunRecorder& recorder) {
    if (!outputs.record) {
        return 0;
    }
    std::string why;
    if (!write_output(*outputs.record, recorder_text(recorder), why)) {
        std::fprintf(stderr, "carblast-replay: %s: cannot write the run: %s\n",
                     options.record->c_str(), why.c_str());
        return 1;
    }
    return 0;
}

// 0 when the run reached its recorded end (or no run was played), else 1
// with the first field that differs said.
int check_run_end(const Options& options, const RunFile& run, const RunEnd& reached) {
    if (!options.run) {
        return 0;
    }
    const std::string difference = run_end_difference(reached, run.end);
    if (difference.empty()) {
        return 0;
    }
    std::fprintf(stderr, "carblast-replay: the run does not replay to its recorded end: %s\n",
                 difference.c_str());
    return 1;
}

// Enters the data folder, says what the game will read there as zeros, and,
// for --record, reads the level bytes the recorded game starts from (a
// recorded game reads its level from the very bytes the run keeps). False,
// with the message said, when the run cannot start.
bool enter_data(const Options& options, StartOptions& start) {
    if (options.data && chdir(options.data->c_str()) != 0) {
        std::fprintf(stderr, "carblast-replay: %s: cannot enter the data directory: %s\n",
                     options.data->c_str(), std::strerror(errno));
        return false;
    }
    warn_about_data_files();
    std::string path;
    std::string reason;
    if (options.record && !take_level_for_run(start, path, reason)) {
        std::fprintf(stderr, "carblast-replay: %s: cannot record the run: %s\n", path.c_str(),
                     reason.c_str());
        return false;
    }
    return true;
}

// Opens the outputs written while the game runs: the trace and the GIF.
// False, with the message said and nothing left open, when one cannot be
// written.
bool open_run_outputs(const Options& options, const Outputs& outputs, OutputFile& trace,
                      GifWriter& gif) {
    std::string why;
    if (outputs.trace && !output_open(trace, *outputs.trace, why)) {
        std::fprintf(stderr, "carblast-replay: %s: cannot write the trace: %s\n",
                     options.trace->c_str(), why.c_str());
        return false;
    }
    std::string gif_why;
    if (outputs.gif && !gif_open(gif, *outputs.gif, gif_why)) {
        std::fprintf(stderr, "carblast-replay: %s: cannot write the GIF: %s\n",
                     options.gif->c_str(), gif_why.c_str());
        output_abandon(trace);
        return false;
    }
    return true;
}

// Ends the outputs written while the game ran. 0, or 1 when one of them
// could not be written; both are ended either way.
int close_run_outputs(const Options& options, const Outputs& outputs, OutputFile& trace,
                      GifWriter& gif) {
    int status = 0;
    std::string trace_why;
    if (outputs.trace && !output_commit(trace, trace_why)) {
        std::fprintf(stderr, "carblast-replay: %s: cannot write the trace: %s\n",
                     options.trace->c_str(), trace_why.c_str());
        status = 1;
    }
    std::string gif_why;
    if (outputs.gif && !gif_close(gif, gif_why)) {
        std::fprintf(stderr, "carblast-replay: %s: cannot write the GIF: %s\n",
                     options.gif->c_str(), gif_why.c_str());
        status = 1;
    }
    return status;
}

// Runs the command line; main() adds the check of standard output.
int replay(int argc, char** argv) {
    Options options;
    const int parsed = parse_options(argc, argv, options);
    if (parsed >= 0) {
        return parsed;
    }
    if (!outputs_are_apart(options)) {
        return REPLAY_USAGE;
    }
    ReplayScript script;
    RunFile run;
    if ((options.script && !load_script(*options.script, script)) ||
        (options.run && !load_run_source(*options.run, run))) {
        return REPLAY_BAD_INPUT;
    }
    const Outputs outputs = absolute_outputs(options);
    StartOptions start;
    if (!enter_data(options, start)) {
        return REPLAY_BAD_INPUT;
    }
    OutputFile trace;
    static GifWriter gif;
    if (!open_run_outputs(options, outputs, trace, gif)) {
        return 1;
    }

    Played played{};
    play(options, start, script, run, outputs.trace ? &trace : nullptr,
         outputs.gif ? &gif : nullptr, played);

    int status = close_run_outputs(options, outputs, trace, gif);
    std::printf("%s\n", outcome_json(played.outcome).c_str());
    // Every output is written, and the end checked, whatever failed before.
    status |= write_picture_and_level(options, outputs.png, outputs.level_out);
    status |= write_recorded_run(options, outputs, played.recorder);
    status |= check_run_end(options, run, played.reached);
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
