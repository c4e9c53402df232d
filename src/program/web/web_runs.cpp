// The browser program's runs: every game the page plays is recorded through
// the game's own recorder (frame_input.h), and the page takes the finished run
// from here when the game ends; a run named on the command line (the page's
// #run= link, written into the file system) is watched instead of played.
// The run to watch is read here, by the one run reader, and the page learns
// from here whether it was taken and what the watch page shows of it: the
// page itself never parses a run.
#include <emscripten.h>

#include <cstdio>
#include <string>

#include "data/run_file.h"
#include "game/frame_input.h"
#include "game/frame_loop.h"
#include "game/watch_loop.h"
#include "platform/files.h"
#include "platform/program.h"
#include "program/web/web_runs.h"

// What a watched run tells the page, written in JavaScript in
// web_runs_library.js (linked with --js-library); each calls the Module
// function named in its comment, when the page set one.
extern "C" {
// The run was read and is about to play (onWatchOpened): its frame count,
// the seconds a frame lasts at the game's own speed, and the level it was
// played on, level_size bytes at level (the page takes a copy).
void web_watch_opened(int32_t frames, double frame_seconds, const char* level, int32_t level_size);
// Frame (of the run, from 0) has been played and its picture is shown
// (onWatchShown; Module.watchFrame holds it too).
void web_watch_shown(double frame);
// The run's last frame has been played (onWatchEnded): difference is "" when
// the game reached the run's end line, else the first field that differs.
void web_watch_ended(const char* difference);
// The run could not be read (onWatchRefused): sentence says why. The program
// ends right after.
void web_watch_refused(const char* sentence);
}

namespace {

StartOptions options;      // what the game starts from
std::string finished_run;  // the run file of the game that ended, "" before
std::string watch_path;
RunFile watched;

// The page has no drops: every call is the game that Esc ended.
void keep_run(const RunRecorder& recorder, bool /*dropped*/) {
    if (recorder.level.size() <= RUN_MAX_LEVEL_BYTES) {
        finished_run = recorder_text(recorder);
    }
}

void shown(int64_t frame) {
    web_watch_shown(static_cast<double>(frame));
}

void ended(const std::string& difference) {
    web_watch_ended(difference.c_str());
}

[[noreturn]] void watch_main() {
    std::string text;
    std::string reason;
    RunPlace place{};
    if (read_regular_file(watch_path.c_str(), RUN_MAX_FILE_BYTES, text, reason) != FILE_READ_OK) {
        web_watch_refused(("The run could not be read: " + reason + ".").c_str());
        end_program(0);
    }
    const RunStatus status = read_run_file(text, watched, place);
    if (status != RUN_OK) {
        web_watch_refused(run_status_message(status));
        end_program(0);
    }
    // Both fit: a run holds at most RUN_MAX_FRAMES letters and a level of
    // RUN_MAX_LEVEL_BYTES.
    web_watch_opened(static_cast<int32_t>(watched.letters.size()), FRAME_PERIOD,
                     watched.level.data(), static_cast<int32_t>(watched.level.size()));
    watch_run(watched, options, WatchHooks{shown, ended, nullptr});
}

}  // namespace

void web_start(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--watch") {
        watch_path = argv[2];
        platform_run(watch_main);
    }
    // The game reads its level from the very bytes the run keeps, as on the
    // desktop.
    std::string path;
    std::string reason;
    if (take_level_for_run(options, path, reason)) {
        options.keep_run = keep_run;
    }
    platform_run([] { game_main(options); });
}

// Called by the page when the game has ended (Module.onGameEnded, before the
// runtime stops): the finished run's bytes, web_run_size() of them, owned
// here. 0 bytes when the game kept no run.
extern "C" EMSCRIPTEN_KEEPALIVE const char* web_run_data() {
    return finished_run.data();
}
extern "C" EMSCRIPTEN_KEEPALIVE int32_t web_run_size() {
    return static_cast<int32_t>(finished_run.size());
}

// Called by the watch page's controls and keys, between the game's steps:
// pause (1) or resume (0), at a speed in halves of the game's own (1 to 16).
extern "C" EMSCRIPTEN_KEEPALIVE void web_watch_set(int32_t paused, int32_t speed_halves) {
    watch_control.paused = paused != 0;
    watch_control.speed_halves = speed_halves;
}
// One frame forward while paused.
extern "C" EMSCRIPTEN_KEEPALIVE void web_watch_step() {
    ++watch_control.steps;
}
// The run again from its first frame.
extern "C" EMSCRIPTEN_KEEPALIVE void web_watch_restart() {
    watch_control.restart = true;
}
