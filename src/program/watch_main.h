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
#include "game/watch_loop.h"
#include "platform/input.h"

// The run to watch and how the title names it.
struct WatchStart {
    RunFile run;
    std::string name;  // "friend.run", "a run link", ...
};

// One event taken from the platform: a watch key pressed (or, for the step,
// repeated) changes `control`; anything else is let go. The speed goes by
// halves and doubles between x1/2 and x8.
void watch_take_event(WatchControl& control, const InputEvent& event);

// The level part of the title: "watching NAME — frame K of N — ×2 — paused",
// or, once the last frame has run, "… — frame N of N — <outcome>".
// `outcome` is "" before the end.
std::string watch_title(const std::string& name, int64_t frame, int64_t frames,
                        const WatchControl& control, const std::string& outcome);

// The entry procedure of `carblast --watch`: watch_run on start's run with
// `options`, its controls set from the keys, until Esc ends the program
// with exit code 0. At the run's end the title and, once, standard error
// say whether it ended as recorded. A run dropped onto the window meanwhile
// takes the place of start's and is watched from its start; a level dropped
// is let go. Both must stay in place until then.
[[noreturn]] void watch_main(WatchStart& start, const StartOptions& options);
