// A scripted game on the headless backend, run by the game's own start-up
// and frame-loop procedures, and the outputs that report on it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "data/level_map.h"
#include "data/run_file.h"
#include "game/car.h"
#include "game/frame_input.h"
#include "game/frame_loop.h"
#include "game/projectile.h"
#include "platform/output_file.h"
#include "replay_script.h"

// How long a run goes on without `end`: after the last entry of a script, or
// after the start when there is no script.
inline constexpr int64_t REPLAY_TAIL_MS = 1000;

struct ReplayOutcome {
    int64_t frames;     // frames that ran
    bool ended_by_esc;  // else by `end` or the time after the last entry
    int64_t time_ms;    // the virtual clock at the end, after the start-up reading
    Car car;            // after the last frame
    Projectile projectile;
    int32_t score;
};

// The virtual time, after the start-up reading, at which the run ends unless
// Esc ends it first: the sample of the first `end`; else 1000 ms after the
// last entry (after the end of a stall, stalls that overlap added up);
// without a script 1000 ms.
int64_t replay_end_ms(const ReplayScript* script);

// Told how far a run has come, every REPLAY_PROGRESS_EVERY frame-loop
// iterations (a few milliseconds of work): the virtual clock and the time
// the run ends at, both after the start-up reading, and the frames so far.
struct ReplayProgress {
    void (*report)(void* context, int64_t now_ms, int64_t end_ms, int64_t frames);
    void* context;
};
inline constexpr int64_t REPLAY_PROGRESS_EVERY = 256;

// Told of the picture after every frame: the framebuffer right after the
// frame's outermost unlock, and the frame's number from 1.
struct FramePictures {
    void (*frame)(void* context, const uint8_t* pixels, int64_t frame);
    void* context;
};

// Starts the game in the working directory, feeds it the script and runs
// frame-loop iterations until Esc or the end. When trace is not null, one
// JSON line per frame is written to it (its failure, if any, is kept for
// output_commit); when progress is not null, it hears how
// far the run has come. Leaves the screen and the level as the last frame
// left them. Can be called again: every run starts afresh.
// The game starts from `options`. When recorder is not null, the game's
// frames are recorded into it (see recorder_start; the level is options'
// bytes, which the caller sets to the level's), and its end state is set
// when the run is over; when pictures is not null, it sees every frame.
ReplayOutcome run_replay(const ReplayScript* script, OutputFile* trace,
                         const ReplayProgress* progress = nullptr, RunRecorder* recorder = nullptr,
                         const FramePictures* pictures = nullptr,
                         const StartOptions& options = StartOptions{});

// Starts the game in the working directory (its sprites and font) on the
// run's level, read from the run's bytes by the game's own reader, and
// plays the run's frames through the frame loop, each frame reading its
// letter instead of the keyboard. Stops after the last letter. Trace and
// progress as in run_replay; `pictures`, when not null, sees every frame.
// `reached` is the end line's state after the last frame.
ReplayOutcome run_replay_run(const RunFile& run, OutputFile* trace, RunEnd& reached,
                             const ReplayProgress* progress = nullptr,
                             const FramePictures* pictures = nullptr);

// {"frames":N,"ended_by":"esc"|"end","time_ms":T,"car":{...},"projectile":{...},"score":N}
std::string outcome_json(const ReplayOutcome& outcome);

// The 640 x 480 framebuffer as an 8-bit indexed PNG with the VGA palette,
// written as output_file.h writes outputs ("-" is standard output). False
// with a reason in `error` when the file cannot be written.
bool write_screen_png(const char* path, const uint8_t* pixels, std::string& error);
