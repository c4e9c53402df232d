// Watching a recorded run in the window: the game's own frames, fed by the
// run's letters (frame_input's playback) instead of the keyboard, with keys
// to pause, step, change the speed and start over, and the state in the
// title.
//
//   Space              pause and go on
//   Right, '.'         one frame forward while paused
//   '-', keypad -      slower; '+' ('='), keypad + faster; 1..5: ×½ ×1 ×2 ×4 ×8
//   R, Home            from the start again
//   Esc                end
#pragma once

#include <cstdint>
#include <string>

#include "data/run_file.h"
#include "platform/input.h"

// The run to watch and how the title names it. Program-wide: set by main
// before platform_run, read by watch_main on the game's thread.
struct WatchStart {
    RunFile run;
    std::string name;  // "friend.run", "a run link", ...
};

extern WatchStart watch_start;

// The speeds, in halves of the game's own: ×½, ×1, ×2, ×4, ×8.
inline constexpr int32_t WATCH_SPEED_HALVES[] = {1, 2, 4, 8, 16};
inline constexpr int32_t WATCH_SPEED_COUNT = 5;
inline constexpr int32_t WATCH_SPEED_NORMAL = 1;  // ×1

// What the keys have asked for, between two frames.
struct WatchControl {
    int32_t speed = WATCH_SPEED_NORMAL;  // index into WATCH_SPEED_HALVES
    bool paused = false;
    int32_t steps = 0;     // frames to run while paused
    bool restart = false;  // start the run over at the next iteration
};

// One event taken from the platform: a watch key pressed (or, for the step,
// repeated) changes `control`; anything else is let go.
void watch_take_event(WatchControl& control, const InputEvent& event);

// The level part of the title: "watching NAME — frame K of N — ×2 — paused",
// or, once the last frame has run, "… — frame N of N — <outcome>".
// `outcome` is "" before the end.
std::string watch_title(const std::string& name, int64_t frame, int64_t frames,
                        const WatchControl& control, const std::string& outcome);

// The entry procedure of `carblast --watch`: start-up on the run's level
// (start_options), then the run frame by frame as the keys say, until Esc
// ends the program with exit code 0. At the run's end the title and, once,
// standard error say whether it ended as recorded.
[[noreturn]] void watch_main();
