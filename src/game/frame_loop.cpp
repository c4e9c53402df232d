#include "game/frame_loop.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "data/data_paths.h"
#include "data/digit_font.h"
#include "data/level_map.h"
#include "data/number_list.h"
#include "data/run_file.h"
#include "display/canvas.h"
#include "display/digits.h"
#include "display/sprites.h"
#include "display/status_line.h"
#include "game/frame_input.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/files.h"
#include "platform/level_drop.h"
#include "platform/program.h"
#include "platform/standard_output.h"

bool take_level_for_run(StartOptions& options, std::string& path, std::string& reason) {
    path = LEVEL_FILE;
    std::replace(path.begin(), path.end(), '\\', '/');
    std::string bytes;
    const FileReadStatus status =
        read_regular_file(path.c_str(), RUN_MAX_LEVEL_BYTES, bytes, reason);
    if (status == FILE_READ_OK) {
        options.level_from_bytes = true;
        options.level_bytes = std::move(bytes);
    }
    return status != FILE_READ_TOO_LARGE && status != FILE_READ_FAILED;
}

void reset_program_state() {
    level_map = LevelMap{};
    digit_font = DigitFont{};
    canvas = Canvas{};
    block_patterns = BlockPatterns{};
    framebuffer = nullptr;
    score = 0;
    frame_input = FrameInput{};
}

namespace {

// Departure: a data file that cannot be read is said once on stderr, with what the
// game does without it. Play is as designed: its reads give zeros. The
// lines are gathered in `said` and said together once every file is read.
void report_data_file(const StartOptions& options, const char* path, const NumberFileStatus& status,
                      const char* without_it, std::vector<std::string>& said) {
    if (!options.report_data_files || (status.opened && !status.cut_short)) {
        return;
    }
    std::string shown = path;
    std::replace(shown.begin(), shown.end(), '\\', '/');
    if (!options.data_folder.empty()) {
        shown = options.data_folder + "/" + shown;
    }
    if (status.opened) {
        said.push_back("carblast: " + shown + ": larger than " +
                       std::to_string(NUMBER_FILE_LIMIT >> 20) + " MiB; the rest reads as zeros");
    } else {
        said.push_back("carblast: " + shown + ": " + status.why + "; " + without_it);
    }
}

}  // namespace

void start_up(GameState& game, const StartOptions& options) {
    open_display();
    std::vector<std::string> said;
    if (options.level_from_bytes) {
        load_level_map_bytes(options.level_bytes);
    } else {
        report_data_file(options, LEVEL_FILE, load_level_map(LEVEL_FILE), "the level is empty",
                         said);
    }
    report_data_file(options, FONT_FILE, load_digit_font(FONT_FILE), "the score is not drawn",
                     said);
    attach_canvas();
    report_data_file(options, CAR_FILE, load_sprite_set(game.car_sprites, CAR_FILE),
                     "the car is not drawn", said);
    report_data_file(options, WALL_FILE, load_sprite_set(game.wall_sprites, WALL_FILE),
                     "nothing changes, as the wall sprites are never drawn", said);
    report_data_file(options, PROJECTILE_FILE,
                     load_sprite_set(game.projectile_sprites, PROJECTILE_FILE),
                     "shots are not drawn", said);
    say_lines(said);
    game.projectile = PROJECTILE_START;
    game.car = CAR_START;
    game.next_frame_time = clock_seconds();
    game.event = InputEvent{0, 0, 0, 0, 0};
}

namespace {

void draw_score() {
    // At most 4800 cells can be destroyed, so the text is short; the buffer
    // holds any 32-bit value all the same.
    char text[12] = {};
    std::to_chars(text, text + sizeof text - 1, score);
    draw_digits(SCORE_X, SCORE_Y, text);
}

}  // namespace

// The steps are numbered: the comments of the procedures they call, the
// tests and the benchmark name them by these numbers.
void run_frame(GameState& game) {
    Car& car = game.car;
    drive_car(car, level_map);                                                   // 1
    handle_event(game.projectile, car, game.event);                              // 2
    wrap_car(car);                                                               // 3
    screen_lock();                                                               // 4
    clear_canvas();                                                              // 5
    draw_level_map();                                                            // 6
    draw_sprite(game.car_sprites, car.direction, car.anim_frame, car.x, car.y);  // 7
    // 8, drawn before the projectile moves: a blast of this frame shows next frame.
    draw_score();
    update_projectile(game.projectile, level_map, game.projectile_sprites);  // 9
    present_canvas();                                                        // 10
    print_status_line(car.x, car.y, car.direction);                          // 11
    screen_unlock(-1, -1);                                                   // 12
    sleep_ms(1, SLEEP_PLAIN);                                                // 13
    // 14: the plan advances from itself, never from the clock, so frames
    // that fell behind are caught up back to back.
    game.next_frame_time += FRAME_PERIOD;
    // What the frame read goes to a run being recorded.
    frame_input_end(car, game.projectile);
}

void restart_with_level(GameState& game, std::string_view bytes) {
    // The game so far is a game of its own, kept as it stands; the run
    // being recorded from now on is the new game's, on the new level.
    if (RunRecorder* recorder = frame_input.recorder; recorder != nullptr) {
        if (game.keep_run != nullptr) {
            recorder_finish(game.car, game.projectile);  // ends the recording too
            game.keep_run(*recorder, true);
        }
        recorder_start(*recorder, bytes);
    }
    load_level_map_bytes(bytes);
    score = 0;
    game.projectile = PROJECTILE_START;
    game.car = CAR_START;
    game.next_frame_time = clock_seconds();
    game.event = InputEvent{0, 0, 0, 0, 0};
}

bool frame_loop_iteration(GameState& game) {
    // Between two iterations no frame is half done: the only place where the
    // game may end from outside, or a dropped level replace the one played.
    if (outside_end_requested(game.outside_end_code)) {
        return true;
    }
    std::string dropped;
    std::string title;
    if (take_dropped_level(dropped, title)) {
        if (game.watch_dropped_run != nullptr && dropped.starts_with(RUN_FIRST_LINE)) {
            if (RunRecorder* recorder = frame_input.recorder;
                recorder != nullptr && game.keep_run != nullptr) {
                recorder_finish(game.car, game.projectile);
                game.keep_run(*recorder, false);
            }
            game.watch_dropped_run(dropped, title);
        } else {
            restart_with_level(game, dropped);
        }
    }
    if (clock_seconds() > game.next_frame_time) {
        run_frame(game);
    } else {
        // Until the frame is due only the player can change what the loop reads.
        idle_until(game.next_frame_time);
        sleep_ms(1, SLEEP_PLAIN);
    }
    return key_down(KEY_ESC) != 0;
}

void run_frame_loop(GameState& game) {
    while (!frame_loop_iteration(game)) {
    }
}

void game_main(const StartOptions& options) {
    // Static: the state lives for the whole run, and the game thread's stack
    // need not hold its three sprite sets.
    static GameState game;
    static RunRecorder recorder;
    start_up(game, options);
    if (options.keep_run != nullptr) {
        recorder_start(recorder, options.level_bytes);
        game.keep_run = options.keep_run;
    }
    game.watch_dropped_run = options.watch_dropped_run;
    run_frame_loop(game);
    const bool from_outside = game.outside_end_code >= 0;
    if (!from_outside) {
        wait_key(WAIT_FOREVER);
    }
    if (options.keep_run != nullptr) {
        recorder_finish(game.car, game.projectile);
        options.keep_run(recorder, false);
    }
    end_program(from_outside ? game.outside_end_code : 0);
}
