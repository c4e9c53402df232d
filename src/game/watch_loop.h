// Watching a recorded run: the game's own start-up and frames on the run's
// level, each frame's reads answered from the run's letters (frame_input's
// playback), paced by the watcher: paused, one frame at a time, or at a
// speed from half to eight times the game's own. Backend-free; a backend
// sets the controls from its watcher's keys or buttons between its sleeps
// and shows what the hooks tell.
#pragma once

#include <cstdint>
#include <string>

#include "data/run_file.h"
#include "game/frame_loop.h"

// Speeds in halves of the game's own: 1 is x1/2, 2 is x1, ... 16 is x8.
inline constexpr int32_t WATCH_SPEED_NORMAL = 2;
inline constexpr int32_t WATCH_SPEED_MAX = 16;

// Set by the backend while the watch sleeps; read by watch_run.
struct WatchControl {
    bool paused = false;
    int32_t steps = 0;  // frames asked for one at a time while paused
    int32_t speed_halves = WATCH_SPEED_NORMAL;
    bool restart = false;  // play the run again from its start
};

inline constinit WatchControl watch_control{};

// What the watcher is told, on the game's thread.
struct WatchHooks {
    // After start-up (frame 0) and after each frame, once its picture is
    // shown: the frames played so far.
    void (*shown)(int64_t frame) = nullptr;
    // After the last frame: "" when the state is the run's end line, else
    // the first field that differs (run_end_difference).
    void (*ended)(const std::string& difference) = nullptr;
    // When set, called at every turn of the loop, before anything is
    // decided: a watcher on the game's own thread (the window) reads its
    // keys into watch_control there.
    void (*poll)() = nullptr;
};

// Plays run until the program ends (the watcher leaves); restarts when
// asked. Each start is start_up's with `options` (what it says of the data
// files), the level taken from the run. The run must stay in place; the
// poll hook may put another run in it and ask for a restart, and the next
// start plays that one.
[[noreturn]] void watch_run(const RunFile& run, const StartOptions& options,
                            const WatchHooks& hooks);
