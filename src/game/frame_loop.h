// Start-up, the fixed-rate frame loop and the order of a frame.
#pragma once

#include <string>
#include <string_view>

#include "data/sprite_set.h"
#include "game/car.h"
#include "game/frame_input.h"
#include "game/projectile.h"
#include "platform/input.h"

inline constexpr double FRAME_PERIOD = 0.1;  // seconds from one planned frame to the next

inline constexpr int32_t SCORE_X = 60;  // canvas cell of the score's first digit
inline constexpr int32_t SCORE_Y = 5;

// The game state that the entry procedure holds for the whole run.
struct GameState {
    Car car;
    Projectile projectile;
    double next_frame_time;  // seconds on the scale of clock_seconds
    InputEvent event;        // receives the event poll_event takes, every frame
    SpriteSet car_sprites;
    SpriteSet wall_sprites;  // Kept: loaded and never drawn
    SpriteSet projectile_sprites;
    // Where a game that a dropped level ends goes: StartOptions::keep_run.
    void (*keep_run)(const RunRecorder& recorder, bool dropped) = nullptr;
    // What becomes of a dropped run: StartOptions::watch_dropped_run.
    void (*watch_dropped_run)(const std::string& run_text, const std::string& title) = nullptr;
    // The exit code when the program must end from outside (the display
    // gone, a signal) and the frame loop stopped for it; -1 otherwise.
    int32_t outside_end_code = -1;
};

// What a game starts from: where start_up takes the level from, what it
// says of the data files and what becomes of the run. Made by whoever
// starts the game (main, from the command line; a replay of a recorded run,
// from the run) and handed to start_up; the game never changes it.
struct StartOptions {
    // false: the level file LEVEL_FILE, as designed. true: level_bytes,
    // read by the same reader exactly as if they were that file's bytes
    // (load_level_map_bytes); the level file is then not opened at all.
    bool level_from_bytes = false;
    std::string level_bytes;
    // Departure: true makes start-up say on stderr, once per data file, which
    // file could not be read and why; the game goes on as designed. main sets
    // it; the tests and the replay tool, which say it their own way, do not.
    bool report_data_files = false;
    // How those messages name the folder that holds dat/ (--data's DIR);
    // "" for the working directory.
    std::string data_folder;
    // When set, the game records its run (frame_input.h) and hands each
    // finished game's recording here: once Esc has ended it, before the
    // program ends (`dropped` false), and when a level dropped onto the
    // window ends the game being played (`dropped` true; recording goes on
    // with the new game). The level bytes of the first run are level_bytes,
    // so level_from_bytes must be set. Called on the game's thread; it must
    // not take long.
    void (*keep_run)(const RunRecorder& recorder, bool dropped) = nullptr;
    // When set, a run dropped onto the window is watched, not played: the
    // drop reader hands a run on as its run file's text, which starts with
    // RUN_FIRST_LINE as no level does. The game being played is over, as if
    // Esc had ended it (its run handed to keep_run, `dropped` false), and
    // this is called with the run's text and the drop's title on the game's
    // thread; it never returns.
    void (*watch_dropped_run)(const std::string& run_text, const std::string& title) = nullptr;
};

// For a game whose run is recorded, so that the run keeps the very bytes the
// game plays: reads the level file (LEVEL_FILE, at most RUN_MAX_LEVEL_BYTES)
// as the game would read it and has `options` take it (level_from_bytes
// and level_bytes). A missing level file, or one that is no regular file, is
// left to the game, which reads zeros, as from the empty level the run then
// keeps. Called by the desktop main, the browser's and the replay tool
// before the game starts, when `options` hold no level bytes yet. False,
// with the file's name (with '/' between folders) in `path` and why in
// `reason`, when the file is too large for a run or cannot be read: the run
// cannot be kept.
bool take_level_for_run(StartOptions& options, std::string& path, std::string& reason);

// Returns the program-wide state (level_map, digit_font, canvas,
// block_patterns, the framebuffer pointer and score) to the values it has when
// the process starts. The game never calls it: it is for whatever runs more
// than one game in one process (the tests, the replay tool), after resetting
// the backend.
void reset_program_state();

// Opens the screen, loads every data file (the level as `options` say) and
// sets the start values. No result is looked at: start-up always goes on.
void start_up(GameState& game, const StartOptions& options = StartOptions{});

// A level dropped onto the window: the game being recorded is over and
// handed to game.keep_run; the game starts over on the level, as at
// start-up (the level read from the bytes by the game's reader, score 0,
// the car and the projectile at their start values, the plan at the clock's
// reading, the event record 0); the font and the sprites stay as loaded.
// The backend has already cleared the key states and the event queue.
void restart_with_level(GameState& game, std::string_view bytes);

// One game frame.
void run_frame(GameState& game);

// One iteration of the frame loop: an end asked from outside the game
// (outside_end_requested) stops the loop at once, its code in
// game.outside_end_code; a level dropped onto the window restarts the game
// on it (a run dropped is watched, game.watch_dropped_run); then a frame if the clock has passed
// the plan, else a 1 ms sleep. True when the loop is over: Esc is held at its end, or the end came.
bool frame_loop_iteration(GameState& game);

// Iterations until Esc.
void run_frame_loop(GameState& game);

// The entry procedure: start-up from `options`, the frame loop, the wait for
// a typed key (the Esc press is one), the run handed to options.keep_run
// when set, and the end of the program with exit code 0. An end from
// outside the game skips the wait, keeps the run as it stands and ends
// with its code. `options` must stay in place until then.
[[noreturn]] void game_main(const StartOptions& options);
