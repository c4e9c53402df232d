// The real game in a real X server, played as a person would: keys held and
// released with xdotool, and everything checked from screenshots of its
// window. The game runs in a temporary copy of dat/.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "data/digit_font.h"
#include "data/level_map.h"
#include "data/link_codec.h"
#include "data/run_file.h"
#include "data/sprite_set.h"
#include "game_screen.h"
#include "platform/shared/text_font.h"
#include "platform/shared/vga_palette.h"
#include "program/command_line.h"
#include "x_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

// Keys repeat while held, as on any desktop.
class GameWindow : public xh::XTest {
  protected:
    GameWindow() : XTest(1280, 1024, "game", CARBLAST_SOURCE_DIR "/dat") {}

    // The game as shipped, or with virtual controllers driven through a
    // command file (pads set), or with these arguments.
    void start_game(bool with_pads = false, const std::vector<std::string>& args = {}) {
        if (with_pads) {
            pads = dir + "/pads";
            std::ofstream(pads).flush();
        }
        std::vector<std::string> argv = with_pads
                                            ? std::vector<std::string>{CARBLAST_PAD_GAME, pads}
                                            : std::vector<std::string>{CARBLAST_GAME};
        argv.insert(argv.end(), args.begin(), args.end());
        open_window(game, argv, dir);
    }

    // The status line once it shows something that holds `wanted`. With
    // `rows` set only the top of the window is read, to see a new frame
    // sooner.
    template <typename Wanted>
    std::optional<StatusLine> wait_status(Wanted wanted, int32_t timeout_ms = xh::STEP_TIMEOUT_MS,
                                          int32_t rows = 0) {
        return wait_status_in(session, window, game, last_image, wanted, timeout_ms, rows);
    }

    // The status line once it has stayed the same for a few frames.
    std::optional<StatusLine> settled_status() { return wait_status(status_settled()); }

    // The whole picture, in last_image, once it has stayed the same for half
    // a second, five frames: no shot in flight, nothing moving. False when
    // it still changed at the deadline or the game ended.
    bool picture_settled() {
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
        xh::Image before;
        Clock::time_point since = Clock::now();
        while (Clock::now() < deadline && xh::running(game)) {
            last_image = xh::screenshot(session, window);
            if (last_image.width != before.width || last_image.pixels != before.pixels) {
                before = last_image;
                since = Clock::now();
            } else if (last_image.width == 640 &&
                       Clock::now() - since > std::chrono::milliseconds(500)) {
                return true;
            }
        }
        return false;
    }

    // A command for the virtual controllers, done once the game says so.
    bool pad(const std::string& line) {
        const size_t mark = game.lines.size();
        std::ofstream(pads, std::ios::app) << line << std::endl;
        size_t found = 0;
        return xh::wait_line(game, "pad " + line, xh::STEP_TIMEOUT_MS, mark, &found) &&
               game.lines[found] == "pad " + line;
    }

    // Presses or lets go of a key, or of a button of controller 0 when the
    // name starts with "pad ".
    bool press(const std::string& key, bool down) {
        if (key.rfind("pad ", 0) == 0) {
            return pad("button 0 " + key.substr(4) + (down ? " 1" : " 0"));
        }
        return xh::xdotool(session, {down ? "keydown" : "keyup", key});
    }

    // Holds key until the frames shown in the status line reach what `done`
    // wants, then lets go. The key acts on every frame it is held, so the
    // result may be a frame or two past `done`.
    template <typename Done>
    std::optional<StatusLine> hold_until(const std::string& key, Done done) {
        if (!press(key, true)) {
            return std::nullopt;
        }
        const std::optional<StatusLine> reached = wait_status(done, xh::STEP_TIMEOUT_MS, 8);
        press(key, false);
        return reached ? settled_status() : std::nullopt;
    }

    // Turns the car right until it faces `direction`. On a loaded machine
    // the key may be let go a frame or more late and the car turn past it:
    // then it goes round again, until the deadline.
    std::optional<StatusLine> turn_to(int32_t direction, const std::string& right = "Right") {
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(60);
        std::optional<StatusLine> status = settled_status();
        while (status && status->direction != direction && Clock::now() < deadline) {
            status = hold_until(
                right, [direction](const StatusLine& s) { return s.direction == direction; });
        }
        return status;
    }

    // The score's corner of the window (cells 60 to 79, rows 5 to 9).
    static bool same_score(const xh::Image& a, const xh::Image& b) {
        for (int32_t x = 60; x < 80; ++x) {
            for (int32_t y = 5; y < 10; ++y) {
                if (!(cell_colour(a, x, y) == cell_colour(b, x, y))) {
                    return false;
                }
            }
        }
        return true;
    }

    // Whether the car's sprite shows at the status line's place and facing.
    bool car_shown(const xh::Image& image, const StatusLine& status) {
        for (int32_t frame = 1; frame <= 2; ++frame) {
            bool all = true;
            for (uint32_t i = 0; i < car.width; ++i) {
                for (uint32_t j = 0; j < car.height; ++j) {
                    const int32_t value = car.cells[static_cast<size_t>(status.direction)]
                                                   [static_cast<size_t>(frame)][i][j];
                    const int32_t y = status.y + static_cast<int32_t>(j);
                    if (value > 0 && y > 0) {  // row 0 is under the status line
                        all = all && cell_colour(image, status.x + static_cast<int32_t>(i), y) ==
                                         colour(value);
                    }
                }
            }
            if (all) {
                return true;
            }
        }
        return false;
    }

    xh::Child game;
    std::string pads;  // the controllers' command file, if any
    xh::Image last_image;
    SpriteSet car;
};

TEST_F(GameWindow, StartsTakesKeysAndEndsWithEsc) {
    start_game();
    ASSERT_TRUE(wait_status([](const StatusLine&) { return true; }, xh::START_TIMEOUT_MS))
        << xh::output_of(game);
    ASSERT_TRUE(xh::tap(session, "a"));
    ASSERT_NO_FATAL_FAILURE(quit_with_esc(game));
    EXPECT_TRUE(xh::wait_window_gone(session, window, 1000));
}

// A player drives into a wall holding Up for seconds, the key repeating all
// the while, lets go and fires: the shot must not wait behind the repeats.
TEST_F(GameWindow, ShotComesOnTimeAfterAKeyHeldForSecondsWithAutoRepeat) {
    load_level_map((dir + "/dat/map/lev1.dat").c_str());
    start_game();
    std::optional<StatusLine> status = turn_to(3);
    ASSERT_TRUE(status && status->direction == 3) << xh::output_of(game);

    ASSERT_TRUE(xh::xdotool(session, {"keydown", "Up"}));
    const Clock::time_point hold_end = Clock::now() + std::chrono::seconds(4);
    while (Clock::now() < hold_end) {
        ASSERT_TRUE(xh::running(game)) << xh::output_of(game);
        xh::wait_line(game, "never printed", xh::POLL_MS);
    }
    // No shot yet: the score as it stands.
    const xh::Image before_shot = xh::screenshot(session, window, 80);
    ASSERT_EQ(before_shot.width, 640);
    ASSERT_TRUE(xh::xdotool(session, {"keyup", "Up"}));
    ASSERT_TRUE(xh::xdotool(session, {"keydown", "Control_L"}));
    ASSERT_TRUE(xh::xdotool(session, {"keyup", "Control_L"}));
    const Clock::time_point fired = Clock::now();
    bool changed = false;
    while (!changed && Clock::now() - fired < std::chrono::seconds(30) && xh::running(game)) {
        const xh::Image now = xh::screenshot(session, window, 80);
        changed = now.width == 640 && !same_score(before_shot, now);
    }
    const auto delay =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - fired).count();
    RecordProperty("shot_delay_ms", static_cast<int>(delay));
    std::printf("shot delay after a 4 s hold: %lld ms\n", static_cast<long long>(delay));
    ASSERT_TRUE(changed) << "the score never changed";
    EXPECT_LE(delay, 1000);

    // The car stood against the wall, so the shot met it at once.
    status = settled_status();
    ASSERT_TRUE(status);
    bool blocked = false;
    for (int32_t i = 0; i < 5; ++i) {
        blocked = blocked || level_cell(level_map, status->x + 5, status->y + i) != CELL_FLOOR;
    }
    EXPECT_TRUE(blocked) << status->text;
}

TEST_F(GameWindow, DriveTurnShootAndQuitAsAPersonWould) {
    // What the game loaded, read with its own loaders from the same copy.
    load_sprite_set(car, (dir + "/dat/sprites/car.dat").c_str());
    load_level_map((dir + "/dat/map/lev1.dat").c_str());
    load_digit_font((dir + "/dat/font.dat").c_str());
    ASSERT_EQ(car.width, 5U);
    start_game();

    // At the start: the status line and the car at (1, 1) facing west.
    std::optional<StatusLine> status = settled_status();
    ASSERT_TRUE(status) << xh::output_of(game);
    const std::string blanks(12, ' ');
    EXPECT_EQ(status->text, " 1" + blanks + " 1" + blanks + "direc : " + " 1");
    EXPECT_TRUE(car_shown(last_image, *status));

    // Turn right until the car faces east: the status line and the sprite
    // follow.
    status = turn_to(3);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->direction, 3);
    EXPECT_TRUE(car_shown(last_image, *status)) << status->text;

    // Drive forward a few cells.
    const int32_t start_x = status->x;
    status = hold_until("Up", [start_x](const StatusLine& s) { return s.x >= start_x + 3; });
    ASSERT_TRUE(status);
    EXPECT_GE(status->x, start_x + 3);
    EXPECT_EQ(status->direction, 3);
    EXPECT_TRUE(car_shown(last_image, *status)) << status->text;

    // Where the shot will land: from the middle of the front edge, east, up
    // to 20 frames of 3 cells, to the first cell that is not floor.
    const int32_t shot_y = status->y + 2;
    int32_t impact_x = -1;
    for (int32_t x = status->x + 5; x < MAP_W && x <= status->x + 4 + 60; ++x) {
        if (level_cell(level_map, x, shot_y) != CELL_FLOOR) {
            impact_x = x;
            break;
        }
    }
    ASSERT_GE(impact_x, 0) << "no wall east of the car in the shipped level";
    int32_t destroyed = 0;
    for (int32_t x = impact_x - 2; x <= impact_x + 2; ++x) {
        for (int32_t y = shot_y - 2; y <= shot_y + 2; ++y) {
            if (cell_inside(x, y) && level_cell(level_map, x, y) != CELL_FLOOR) {
                ++destroyed;
            }
        }
    }
    const xh::Image before_shot = last_image;

    // Releasing Ctrl fires; the blast shows in a later frame.
    ASSERT_TRUE(xh::tap(session, "Control_L"));
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(15);
    bool hole = false;
    while (!hole && Clock::now() < deadline && xh::running(game)) {
        last_image = xh::screenshot(session, window);
        hole = last_image.width == 640 &&
               cell_colour(last_image, impact_x, shot_y) == colour(CELL_FLOOR);
    }
    ASSERT_TRUE(hole) << "no hole at cell " << impact_x << ", " << shot_y;
    for (int32_t x = impact_x - 2; x <= impact_x + 2; ++x) {
        for (int32_t y = shot_y - 2; y <= shot_y + 2; ++y) {
            const bool under_car =
                x >= status->x && x < status->x + 5 && y >= status->y && y < status->y + 5;
            const bool under_score = x >= 60 && y >= 5 && y < 10;
            if (cell_inside(x, y) && y > 0 && !under_car && !under_score) {
                EXPECT_EQ(cell_colour(last_image, x, y), colour(CELL_FLOOR))
                    << "cell " << x << ", " << y << " after the blast";
            }
        }
    }
    // The score: its digits at cell (60, 5) now spell the cells destroyed.
    const std::string score = std::to_string(destroyed);
    for (size_t k = 0; k < score.size(); ++k) {
        const auto& glyph = digit_font.glyphs[static_cast<size_t>(score[k] - '0')];
        for (int32_t row = 0; row < GLYPH_EDGE; ++row) {
            for (int32_t column = 0; column < GLYPH_EDGE; ++column) {
                const int32_t value = glyph[static_cast<size_t>(row)][static_cast<size_t>(column)];
                if (value > 0) {
                    EXPECT_EQ(
                        cell_colour(last_image, 60 + static_cast<int32_t>(k) * GLYPH_EDGE + column,
                                    5 + row),
                        colour(value))
                        << "score digit " << k << " of " << score;
                }
            }
        }
    }
    EXPECT_FALSE(same_score(before_shot, last_image));

    // The close button: the game goes on, window and all. Once the window
    // has answered a ping sent after the close, the close has reached the
    // game; a game that ended then has no status line to settle.
    const std::optional<StatusLine> before_close = settled_status();
    ASSERT_TRUE(before_close);
    xh::request_close(session, window);
    ASSERT_TRUE(xh::answer_ping(session, window, xh::STEP_TIMEOUT_MS)) << xh::output_of(game);
    const std::optional<StatusLine> after_close = settled_status();
    ASSERT_TRUE(after_close) << xh::output_of(game);
    EXPECT_TRUE(xh::running(game));
    EXPECT_TRUE(xh::window_exists(session, window));
    EXPECT_EQ(after_close->text, before_close->text);

    // Esc: the window is gone within a second and the exit code is 0.
    const Clock::time_point esc = Clock::now();
    ASSERT_TRUE(xh::xdotool(session, {"keydown", "Escape"}));
    EXPECT_TRUE(xh::wait_window_gone(session, window, 1000));
    const auto gone_after = Clock::now() - esc;
    EXPECT_LE(gone_after, std::chrono::milliseconds(1000));
    ASSERT_TRUE(xh::wait_exit(game, xh::STEP_TIMEOUT_MS));
    xh::xdotool(session, {"keyup", "Escape"});
    EXPECT_TRUE(WIFEXITED(game.status) && WEXITSTATUS(game.status) == 0)
        << "status " << game.status << "\n"
        << xh::output_of(game);

    // The game is kept as the player's last run, where the player's state
    // lives, and replays to its end.
    std::string replayed;
    int replay_code = -1;
    ASSERT_TRUE(xh::run(
        session,
        {CARBLAST_REPLAY, "--data", dir, "--run", session.state_home + "/carblast/last.run"},
        replayed, replay_code));
    EXPECT_EQ(replay_code, 0) << replayed;
}

// A controller alone plays: the D-pad turns and drives, a button fires on
// release, Start ends the game.
TEST_F(GameWindow, ControllerDrivesFiresAndQuits) {
    load_level_map((dir + "/dat/map/lev1.dat").c_str());
    start_game(true);
    ASSERT_TRUE(pad("attach 0")) << xh::output_of(game);
    std::optional<StatusLine> status = turn_to(3, "pad dpright");
    ASSERT_TRUE(status && status->direction == 3) << xh::output_of(game);
    const int32_t start_x = status->x;
    status = hold_until("pad dpup", [start_x](const StatusLine& s) { return s.x >= start_x + 3; });
    ASSERT_TRUE(status);
    EXPECT_GE(status->x, start_x + 3);

    const xh::Image before_shot = xh::screenshot(session, window, 80);
    ASSERT_TRUE(pad("button 0 b 1"));
    // Held, it fires nothing yet; let go, it fires.
    const xh::Image held = xh::screenshot(session, window, 80);
    EXPECT_TRUE(same_score(before_shot, held));
    ASSERT_TRUE(pad("button 0 b 0"));
    bool changed = false;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(15);
    while (!changed && Clock::now() < deadline && xh::running(game)) {
        const xh::Image now = xh::screenshot(session, window, 80);
        changed = now.width == 640 && !same_score(before_shot, now);
    }
    EXPECT_TRUE(changed) << "the shot never hit";

    ASSERT_TRUE(pad("button 0 start 1"));
    ASSERT_TRUE(xh::wait_exit(game, xh::STEP_TIMEOUT_MS)) << xh::output_of(game);
    EXPECT_TRUE(WIFEXITED(game.status) && WEXITSTATUS(game.status) == 0)
        << "status " << game.status << "\n"
        << xh::output_of(game);
    EXPECT_TRUE(xh::wait_window_gone(session, window, 1000));
}

// ---- levels named on the command line and dropped onto the window ----

// A level of its own: a border, floor, a band of every wall colour with
// black walls in it (placed by `shift`), and a block of wall east of the
// car's start for a shot to hit. The score's corner stays floor.
LevelMap test_level(int32_t shift) {
    LevelMap level{};
    for (int32_t x = 0; x < MAP_W; ++x) {
        for (int32_t y = 0; y < MAP_H; ++y) {
            int32_t v = CELL_FLOOR;
            if (x == 0 || y == 0 || x == MAP_W - 1 || y == MAP_H - 1) {
                v = 4;
            } else if (y >= 20 && y < 40) {
                v = (x + shift) % 13 == 0 ? 0 : 2 + (x + y * 3 + shift) % 14;
            } else if (x >= 10 && x < 15 && y >= 1 && y < 6) {
                v = 7;
            }
            level_cell(level, x, y) = v;
        }
    }
    return level;
}

// Cells the level does not show at the start: under the status line, the
// car at its start and the score.
bool covered(int32_t x, int32_t y) {
    return (y == 0 && x < 38) || (x >= 1 && x < 6 && y >= 1 && y < 6) ||
           (x >= 60 && y >= 5 && y < 10);
}

// The first cell where the picture differs from the level, or "".
std::string level_difference(const xh::Image& image, const LevelMap& level) {
    if (image.width != 640 || image.height != 480) {
        return "no picture";
    }
    for (int32_t x = 0; x < MAP_W; ++x) {
        for (int32_t y = 0; y < MAP_H; ++y) {
            const int32_t v = level_cell(level, x, y);
            if (!covered(x, y) && !(cell_colour(image, x, y) == colour(v > 0 ? v : 0))) {
                return "cell (" + std::to_string(x) + ", " + std::to_string(y) + ")";
            }
        }
    }
    return "";
}

std::string link_payload(const LevelMap& level) {
    std::string payload;
    EXPECT_TRUE(link_encode(level_file_text(level), payload));
    return payload;
}

class LevelWindow : public GameWindow {
  protected:
    // Screenshots until the window shows the level; "" then, else where it
    // still differed at the deadline.
    std::string wait_level(const LevelMap& level) {
        std::string difference = "never looked";
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
        do {
            last_image = xh::screenshot(session, window);
            difference = level_difference(last_image, level);
        } while (!difference.empty() && Clock::now() < deadline && xh::running(game));
        return difference;
    }

    // The property once xprop reads `want`; a failure saying what it read
    // at the deadline.
    bool wait_property(const std::string& name, const std::string& want) {
        std::string got;
        if (xh::wait_property(
                session, window, name, [&want](const std::string& v) { return v == want; },
                TITLE_TIMEOUT_MS, &got)) {
            return true;
        }
        EXPECT_EQ(got, want);
        return false;
    }

    // Both titles once they say `utf8` (UTF-8) and `latin1` (Latin-1).
    bool wait_title(const std::string& utf8, const std::string& latin1) {
        return wait_property("_NET_WM_NAME", "_NET_WM_NAME(UTF8_STRING) = \"" + utf8 + "\"\n") &&
               wait_property("WM_NAME", "WM_NAME(STRING) = \"" + latin1 + "\"\n");
    }

    static constexpr int32_t TITLE_TIMEOUT_MS = 15'000;

    // How many lines the game printed that hold `text`.
    size_t lines_with(const std::string& text) {
        xh::wait_line(game, "never printed", xh::POLL_MS);
        size_t n = 0;
        for (const std::string& line : game.lines) {
            n += line.find(text) != std::string::npos ? 1U : 0U;
        }
        return n;
    }
};

// Each is one sentence and exit code 2, or the usage and 64, before any
// window: without a display, opening one would end with "cannot open the
// window" and exit code 1 instead.
TEST_F(LevelWindow, WhatCannotBeUsedEndsBeforeAnyWindowWithOneSentence) {
    ASSERT_EQ(mkdir((dir + "/a_folder").c_str(), 0755), 0);
    const struct {
        std::vector<std::string> args;
        int exit_code;
        std::string output;
    } cases[] = {
        {{"missing.dat"}, 2, "carblast: missing.dat: no such file\n"},
        {{"a_folder"}, 2, "carblast: a_folder: a folder, not a file, so it holds no level\n"},
        {{"/dev/zero"}, 2, "carblast: /dev/zero: not a regular file, so it holds no level\n"},
        {{"https://example.org/carblast.html#level=AAAA"},
         2,
         std::string("carblast: ") + level_link_message(LINK_NOT_DEFLATE) + "\n"},
        {{"--data", "nowhere"}, 2, "carblast: --data nowhere: no such folder\n"},
        {{"--bogus"}, 64, "carblast: unknown option '--bogus'\n" + command_line_usage()},
        // What is no level's text says what it is.
        {{"shot.png"}, 2, "carblast: shot.png: a PNG picture, which carblast does not read\n"},
        {{"utf16.dat"}, 2, "carblast: utf16.dat: saved as UTF-16; save it as UTF-8 or ASCII\n"},
        // A run as the LEVEL is watched: a broken one is refused as --watch
        // refuses it, and a watched run records nothing.
        {{"broken.run"},
         2,
         std::string("carblast: broken.run:2:1: ") + run_status_message(RUN_BAD_LEVEL_LINE) + "\n"},
        {{"--record", "x.run", "good.run"},
         2,
         "carblast: good.run is a run, which is watched and records nothing: --record x.run "
         "does not go with it\n"},
        {{"--watch", "missing.run"},
         2,
         "carblast: missing.run: cannot read the run: no such file\n"},
        {{"--watch", "a_folder/../bad.run"},
         2,
         std::string("carblast: a_folder/../bad.run:1:1: ") + run_status_message(RUN_NOT_A_RUN) +
             "\n"},
        {{"--watch", "bad.run", "missing.dat"},
         64,
         "carblast: --watch takes no LEVEL\n" + command_line_usage()},
        // A short name is looked up in the data folder's collection.
        {{"maze"},
         2,
         "carblast: maze: no such file, and the collection of levels cannot be read: "
         "levels/levels.txt: no such file\n"},
        {{"--data", CARBLAST_SOURCE_DIR, "nowhere"},
         2,
         "carblast: nowhere: no such file, and no level of the collection has that name "
         "(carblast --levels lists them)\n"},
        // --levels opens no window either: the collection, in its order.
        {{"--levels", "--data", CARBLAST_SOURCE_DIR},
         0,
         "fortress  The Fortress\nfield     Scattered Stones\nmaze      The Hedge Maze\n"},
        {{"--levels"}, 2, "carblast: levels/levels.txt: no such file\n"},
        // A collection level is a file the game reads too.
        {{"--data", CARBLAST_SOURCE_DIR, "--record",
          std::string(CARBLAST_SOURCE_DIR) + "/levels/maze.dat", "maze"},
         2,
         "carblast: --record " + std::string(CARBLAST_SOURCE_DIR) +
             "/levels/maze.dat: that is the LEVEL, which the game reads\n"},
        // --record's target is judged before the game, not after it: never
        // one of the files the game reads, and a file that can be written.
        {{"--record", "mine.dat", "mine.dat"},
         2,
         "carblast: --record mine.dat: that is the LEVEL, which the game reads\n"},
        {{"--record", "to_mine.dat", "a_folder/../mine.dat"},
         2,
         "carblast: --record to_mine.dat: that is the LEVEL, which the game reads\n"},
        {{"--data", CARBLAST_SOURCE_DIR, "--record",
          std::string(CARBLAST_SOURCE_DIR) + "/dat/map/lev1.dat"},
         2,
         "carblast: --record " + std::string(CARBLAST_SOURCE_DIR) +
             "/dat/map/lev1.dat: that is dat/map/lev1.dat, which the game reads\n"},
        {{"--record", "a_folder"}, 2, "carblast: --record a_folder: a folder, not a file\n"},
        {{"--record", "nowhere/x.run"}, 2, "carblast: --record nowhere/x.run: no such folder\n"},
        {{"--record", "fifo"}, 2, "carblast: --record fifo: not a regular file\n"},
        // A name from outside reaches the terminal by the printable rule:
        // its escapes and line breaks cannot act on it or forge a line.
        {{"evil\x1b]2;PWNED\a\x1b[2J\nfake.dat"},
         2,
         "carblast: evil\\x1B]2;PWNED\\x07\\x1B[2J\\x0Afake.dat: no such file\n"},
    };
    std::ofstream(dir + "/bad.run") << "carblast level 1\n";
    std::ofstream(dir + "/broken.run") << "carblast run 1\nlevels 3\n";
    std::ofstream(dir + "/mine.dat") << "1,2,3\n";
    std::ofstream(dir + "/shot.png", std::ios::binary) << std::string("\x89PNG\r\n\x1A\n\0\0", 10);
    std::ofstream(dir + "/utf16.dat", std::ios::binary) << std::string(
        "\xFF\xFE"
        "1\0,\0"
        "2\0",
        8);
    std::ofstream(dir + "/good.run", std::ios::binary)
        << std::ifstream(CARBLAST_SOURCE_DIR "/tools/screenshot.run", std::ios::binary).rdbuf();
    ASSERT_EQ(symlink("mine.dat", (dir + "/to_mine.dat").c_str()), 0);
    ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
    for (const auto& c : cases) {
        std::vector<std::string> argv{"/usr/bin/env", "-C", dir, "DISPLAY=", CARBLAST_GAME};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        std::string out;
        int code = -1;
        ASSERT_TRUE(xh::run(session, argv, out, code)) << c.args[0];
        EXPECT_EQ(code, c.exit_code) << c.args[0] << ": " << out;
        EXPECT_EQ(out.substr(0, c.output.size()), c.output) << c.args[0];
        if (c.exit_code == 2) {
            EXPECT_EQ(out, c.output);
        }
    }
}

// With no folder for the game's state the run cannot be kept: said once,
// before anything else, and the game goes on (here to the missing display).
TEST_F(LevelWindow, NoStateFolderIsSaidOnce) {
    std::string out;
    int code = -1;
    ASSERT_TRUE(xh::run(session,
                        {"/usr/bin/env", "-C", dir, "-u", "HOME", "-u", "XDG_STATE_HOME",
                         "DISPLAY=", CARBLAST_GAME},
                        out, code));
    EXPECT_EQ(code, 1) << out;
    const std::string said =
        "carblast: neither XDG_STATE_HOME nor HOME names a folder; the game's run is not kept\n";
    EXPECT_EQ(out.find(said), 0U) << out;
    EXPECT_EQ(out.find(said, 1), std::string::npos) << out;
}

// A level file plays and the title names it; a refused drop changes
// nothing in the game and shows its sentence; a dropped link and a dropped
// file start the game over on their levels. Real XDND drops.
TEST_F(LevelWindow, ALevelFilePlaysAndDropsStartTheGameOver) {
    const LevelMap friend_level = test_level(0);
    const LevelMap linked_level = test_level(5);
    std::ofstream(dir + "/friend.dat") << level_file_text(friend_level);
    start_game(false, {"friend.dat"});
    EXPECT_EQ(wait_level(friend_level), "") << xh::output_of(game);
    const xh::Image score_zero = last_image;
    EXPECT_TRUE(wait_title("carblast \u2014 friend.dat \u2014 Esc quits",
                           "carblast - friend.dat - Esc quits"));

    // Turn east and shoot the block: the car and the score move on.
    std::optional<StatusLine> status = turn_to(3);
    ASSERT_TRUE(status && status->direction == 3) << xh::output_of(game);
    ASSERT_TRUE(xh::tap(session, "Control_L"));
    bool scored = false;
    for (int32_t k = 0; k < 500 && !scored && xh::running(game); ++k) {
        scored = !same_score(score_zero, xh::screenshot(session, window, 80));
    }
    ASSERT_TRUE(scored) << "the shot never hit";
    status = settled_status();
    ASSERT_TRUE(status);
    const xh::Image before = last_image;

    // Refused: a text without a link, and a folder.
    std::string error;
    ASSERT_TRUE(xh::xdnd_drop(session, window, "text/plain", "just some words", error)) << error;
    EXPECT_TRUE(wait_title("carblast \u2014 This text holds no level link.",
                           "carblast - This text holds no level link."));
    ASSERT_EQ(mkdir((dir + "/a_folder").c_str(), 0755), 0);
    ASSERT_TRUE(xh::xdnd_drop(session, window, "text/uri-list",
                              xh::file_uri(dir + "/a_folder") + "\r\n", error))
        << error;
    const std::string folder_sentence =
        dir + "/a_folder: a folder, not a file, so it holds no level";
    EXPECT_TRUE(wait_title("carblast \u2014 " + folder_sentence, "carblast - " + folder_sentence));
    // A picture, as a file manager drops it: never an empty black level.
    std::ofstream(dir + "/shot.png", std::ios::binary)
        << std::ifstream(CARBLAST_SOURCE_DIR "/docs/screenshot.png", std::ios::binary).rdbuf();
    ASSERT_TRUE(xh::xdnd_drop(session, window, "text/uri-list",
                              xh::file_uri(dir + "/shot.png") + "\r\n", error))
        << error;
    const std::string png_sentence = dir + "/shot.png: a PNG picture, which carblast does not read";
    EXPECT_TRUE(wait_title("carblast \u2014 " + png_sentence, "carblast - " + png_sentence));
    EXPECT_EQ(lines_with("carblast: This text holds no level link."), 1U) << xh::output_of(game);
    EXPECT_EQ(lines_with("carblast: " + folder_sentence), 1U) << xh::output_of(game);
    EXPECT_EQ(lines_with("carblast: " + png_sentence), 1U) << xh::output_of(game);
    const std::optional<StatusLine> after = settled_status();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->text, status->text);
    EXPECT_TRUE(same_score(before, last_image));
    // The sentence leaves the title after about 5 s.
    EXPECT_TRUE(wait_title("carblast \u2014 friend.dat \u2014 Esc quits",
                           "carblast - friend.dat - Esc quits"));

    // A link's text: the game starts over on its level.
    ASSERT_TRUE(xh::xdnd_drop(
        session, window, "text/plain",
        "https://example.org/carblast.html#level=" + link_payload(linked_level), error))
        << error;
    EXPECT_EQ(wait_level(linked_level), "") << xh::output_of(game);
    status = settled_status();
    ASSERT_TRUE(status);
    const std::string blanks(12, ' ');
    EXPECT_EQ(status->text, " 1" + blanks + " 1" + blanks + "direc : " + " 1");
    EXPECT_TRUE(same_score(score_zero, last_image));
    EXPECT_TRUE(wait_title("carblast \u2014 a shared level \u2014 Esc quits",
                           "carblast - a shared level - Esc quits"));

    // A file, as a file manager drops it.
    ASSERT_TRUE(xh::xdnd_drop(session, window, "text/uri-list",
                              xh::file_uri(dir + "/friend.dat") + "\r\n", error))
        << error;
    EXPECT_EQ(wait_level(friend_level), "") << xh::output_of(game);
    EXPECT_TRUE(wait_title("carblast \u2014 friend.dat \u2014 Esc quits",
                           "carblast - friend.dat - Esc quits"));
    quit_with_esc(game);
}

// A uri-list as RFC 2483 allows any drag source to write it: comment lines,
// CR LF or LF alone, %XX escapes, several entries, links of other schemes,
// files on other computers. The first entry decides: a file plays, a link
// goes to the link reader, and what cannot be played says why in the title
// and on stderr while the game plays on. The comment line crashed the game
// inside SDL's own drop parsing.
TEST_F(LevelWindow, ADroppedUriListIsReadLineByLine) {
    const LevelMap first = test_level(1);
    const LevelMap second = test_level(2);
    const LevelMap linked = test_level(4);
    const std::string spaced = dir + "/my level \xC3\xA9 100%.dat";
    std::ofstream(spaced) << level_file_text(first);
    std::ofstream(dir + "/second.dat") << level_file_text(second);
    const std::string second_uri = xh::file_uri(dir + "/second.dat");
    const struct {
        std::string list;
        const LevelMap* plays;  // none: refused, the level before plays on
        std::string says;
    } drops[] = {
        {"#comment\r\n" + xh::file_uri(spaced) + "\r\n", &first, ""},
        {"# LF alone\n" + second_uri + "\n" + xh::file_uri(spaced) + "\n", &second,
         "carblast: 2 files or links were dropped; the first is read"},
        {"#comment only\r\n", nullptr, "The dropped list names no file or link."},
        {"file://elsewhere.example" + second_uri.substr(7) + "\r\n", nullptr,
         "The dropped file is on another computer; only a file on this one can be played."},
        {"file:///a%2/b.dat\r\n", nullptr,
         "The dropped file's link is malformed, so it names no file."},
        {"https://example.org/page.html\r\n", nullptr, "This text holds no level link."},
        {"#\r\nhttps://example.org/carblast.html#level=" + link_payload(linked) + "\r\n", &linked,
         ""},
    };
    start_game(false, {"second.dat"});
    const LevelMap* playing = &second;
    EXPECT_EQ(wait_level(second), "") << xh::output_of(game);
    for (const auto& drop : drops) {
        std::string error;
        ASSERT_TRUE(xh::xdnd_drop(session, window, "text/uri-list", drop.list, error))
            << error << "\n"
            << xh::output_of(game);
        if (drop.plays == nullptr) {
            EXPECT_TRUE(wait_title("carblast \u2014 " + drop.says, "carblast - " + drop.says));
            EXPECT_EQ(lines_with("carblast: " + drop.says), 1U) << xh::output_of(game);
        } else {
            playing = drop.plays;
            if (!drop.says.empty()) {
                EXPECT_TRUE(xh::wait_line(game, drop.says, xh::STEP_TIMEOUT_MS));
            }
        }
        EXPECT_EQ(wait_level(*playing), "") << drop.list << "\n" << xh::output_of(game);
    }
    // A drag whose source is no window: the answers to it go nowhere, and
    // the game plays on and takes the next drop.
    xh::xdnd_forge(session, window, 0x7ffffff0, "text/uri-list");
    std::string error;
    ASSERT_TRUE(xh::xdnd_drop(session, window, "text/uri-list", second_uri + "\r\n", error))
        << error << "\n"
        << xh::output_of(game);
    EXPECT_EQ(wait_level(second), "") << xh::output_of(game);
    EXPECT_EQ(lines_with("no such file"), 0U) << xh::output_of(game);
    quit_with_esc(game);
}

// A link plays; the shipped title without a level; a data file that cannot
// be read is said once, also after a drop starts the game over.
TEST_F(LevelWindow, ALinkPlaysAndEachUnreadableDataFileIsSaidOnce) {
    ASSERT_EQ(std::remove((dir + "/dat/font.dat").c_str()), 0);
    ASSERT_EQ(std::remove((dir + "/dat/sprites/wall.dat").c_str()), 0);
    const LevelMap linked_level = test_level(3);
    start_game(false, {"#level=" + link_payload(linked_level)});
    EXPECT_EQ(wait_level(linked_level), "") << xh::output_of(game);
    EXPECT_TRUE(wait_title("carblast \u2014 a shared level \u2014 Esc quits",
                           "carblast - a shared level - Esc quits"));
    std::string error;
    ASSERT_TRUE(xh::xdnd_drop(session, window, "text/plain", link_payload(test_level(8)), error))
        << error;
    EXPECT_EQ(wait_level(test_level(8)), "") << xh::output_of(game);
    EXPECT_EQ(lines_with("carblast: dat/font.dat: no such file; the score is not drawn"), 1U)
        << xh::output_of(game);
    EXPECT_EQ(lines_with("carblast: dat/sprites/wall.dat: no such file;"), 1U)
        << xh::output_of(game);
    EXPECT_EQ(game.lines.size(), 2U) << xh::output_of(game);
    quit_with_esc(game);
}

// A level of the collection by its short name, from the data folder (here
// the source tree), titled by its title; a file of that name would win.
TEST_F(LevelWindow, ACollectionLevelPlaysByItsShortNameAndTitle) {
    load_level_map(CARBLAST_SOURCE_DIR "/levels/maze.dat");
    const LevelMap maze = level_map;
    start_game(false, {"--data", CARBLAST_SOURCE_DIR, "maze"});
    EXPECT_EQ(wait_level(maze), "") << xh::output_of(game);
    EXPECT_TRUE(wait_title("carblast \u2014 The Hedge Maze \u2014 Esc quits",
                           "carblast - The Hedge Maze - Esc quits"));
    quit_with_esc(game);
}

// Without a level the title is the shipped one. The close button, which
// ends nothing, makes it say so for a few seconds.
TEST_F(LevelWindow, TheShippedTitleReadsRightInBothEncodingsAndAnswersTheCloseButton) {
    start_game();
    EXPECT_TRUE(wait_title("carblast \u2014 Esc quits", "carblast - Esc quits"));
    xh::request_close(session, window);
    const std::string closing = "Esc quits; closing the window does not end the game";
    EXPECT_TRUE(wait_title("carblast \u2014 " + closing, "carblast - " + closing));
    EXPECT_TRUE(xh::running(game));
    EXPECT_TRUE(wait_title("carblast \u2014 Esc quits", "carblast - Esc quits"));
    quit_with_esc(game);
}

}  // namespace

#ifdef CARBLAST_REPLAY
namespace {

// A PNG file as the window's pixels are compared: RGB, row by row.
bool read_png(const std::string& path, xh::Image& image) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&png, path.c_str()) == 0) {
        return false;
    }
    png.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(png));
    if (png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr) == 0) {
        return false;
    }
    image.width = static_cast<int32_t>(png.width);
    image.height = static_cast<int32_t>(png.height);
    image.pixels.clear();
    for (size_t k = 0; k + 2 < rgb.size(); k += 3) {
        image.pixels.push_back(xh::Rgb{rgb[k], rgb[k + 1], rgb[k + 2]});
    }
    return true;
}

// carblast-replay plays `run` on the data in `dir` to its end line (exit
// code 0), and its last picture is `last`, pixel for pixel.
void expect_replay_ends_on(xh::Session& session, const std::string& dir, const std::string& run,
                           const xh::Image& last) {
    std::string output;
    int exit_code = -1;
    ASSERT_TRUE(xh::run(session,
                        {CARBLAST_REPLAY, "--data", dir, "--run", run, "--png", dir + "/end.png"},
                        output, exit_code))
        << output;
    EXPECT_EQ(exit_code, 0) << output;
    xh::Image replayed;
    ASSERT_TRUE(read_png(dir + "/end.png", replayed));
    ASSERT_EQ(replayed.width, last.width);
    ASSERT_EQ(replayed.height, last.height);
    size_t differ = 0;
    for (size_t k = 0; k < last.pixels.size(); ++k) {
        differ += last.pixels[k] == replayed.pixels[k] ? 0U : 1U;
    }
    EXPECT_EQ(differ, 0U);
}

}  // namespace

// A game played in the window with the keyboard's auto-repeat on (arrows
// held for random lengths, Ctrl tapped, Esc) keeps its run; carblast-replay
// plays the run to its end line, and its last picture is the window's.
TEST_F(GameWindow, ARunRecordedInTheWindowReplaysToItsEnd) {
    const std::string run = dir + "/game.run";
    start_game(false, {"--record", run});
    ASSERT_TRUE(settled_status()) << xh::output_of(game);
    // The player's hands: each key held, and the pause after it, for a
    // random time (what the game made of it is in the run, whatever the
    // machine's timing).
    std::mt19937 random(20);
    const char* keys[] = {"Up", "Up", "Left", "Right", "Down"};
    for (int32_t step = 0; step < 12; ++step) {
        const std::string key = keys[random() % std::size(keys)];
        ASSERT_TRUE(press(key, true));
        std::this_thread::sleep_for(std::chrono::milliseconds(100 + random() % 900));
        ASSERT_TRUE(press(key, false));
        if (step % 3 == 2) {
            ASSERT_TRUE(xh::tap(session, "Control_L"));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 300));
    }
    // Every shot over and nothing held: the picture stays as it is until Esc.
    ASSERT_TRUE(picture_settled()) << xh::output_of(game);
    const xh::Image last = last_image;
    ASSERT_NO_FATAL_FAILURE(quit_with_esc(game));

    std::ifstream file(run, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    RunFile recorded;
    RunPlace place{};
    ASSERT_EQ(read_run_file(text.str(), recorded, place), RUN_OK) << text.str();
    EXPECT_NE(recorded.letters.find_first_not_of('A'), std::string::npos) << "no key recorded";
    EXPECT_NE(recorded.letters.find('Q'), std::string::npos) << "no shot recorded";

    expect_replay_ends_on(session, dir, run, last);
}
// --record - writes the run to standard output, as the tools write "-",
// and makes no file of that name.
TEST_F(GameWindow, ARunRecordedToTheDashGoesToStandardOutput) {
    start_game(false, {"--record", "-"});
    ASSERT_TRUE(settled_status()) << xh::output_of(game);
    ASSERT_NO_FATAL_FAILURE(quit_with_esc(game));
    const std::string output = xh::output_of(game);
    // The run, from its first line to its end line: a sanitizer build may
    // say more on standard error as the process ends.
    const size_t start = output.find("carblast run 1\n");
    ASSERT_NE(start, std::string::npos) << output;
    const size_t end_line = output.find("\nend score ", start);
    ASSERT_NE(end_line, std::string::npos) << output;
    const size_t end = output.find('\n', end_line + 1);
    ASSERT_NE(end, std::string::npos) << output;
    RunFile run;
    RunPlace place{};
    EXPECT_EQ(read_run_file(output.substr(start, end + 1 - start), run, place), RUN_OK) << output;
    EXPECT_FALSE(std::filesystem::exists(dir + "/-"));
}

namespace {

// The frame number in a watched run's title that says "paused"; -1 in any
// other title.
int64_t paused_frame(const std::string& net_wm_name) {
    const size_t paused = net_wm_name.find("\u2014 paused");
    const size_t frame = net_wm_name.find("frame ");
    if (paused == std::string::npos || frame == std::string::npos) {
        return -1;
    }
    return std::stoll(net_wm_name.substr(frame + 6));
}

}  // namespace

// A recorded run watched in the window: pause and a step with each step key
// move the title's frame number by one; at x8 the run reaches its end, the
// title and (once) stderr say it ended as recorded, and the last picture is
// the replay tool's.
TEST_F(LevelWindow, AWatchedRunPausesStepsAndEndsAsRecorded) {
    const std::string run = dir + "/friend.run";
    std::ofstream(run, std::ios::binary)
        << std::ifstream(CARBLAST_SOURCE_DIR "/tools/screenshot.run", std::ios::binary).rdbuf();
    // The player's own last run, which watching a friend's must leave alone.
    const std::string own_run = session.state_home + "/carblast/last.run";
    ASSERT_EQ(mkdir((session.state_home + "/carblast").c_str(), 0700), 0);
    const std::string own = "the player's own run\n";
    std::ofstream(own_run, std::ios::binary) << own;
    start_game(false, {"--watch", run});
    ASSERT_TRUE(xh::tap(session, "space"));
    std::string title;
    ASSERT_TRUE(xh::wait_property(
        session, window, "_NET_WM_NAME", [](const std::string& t) { return paused_frame(t) >= 0; },
        TITLE_TIMEOUT_MS, &title))
        << title;
    const int64_t paused = paused_frame(title);
    // x8 while paused: a frame would be due every 12.5 ms, so by the time the
    // title shows the new speed, frames would have run; and a frame number
    // that moved on would never again read as the steps below want.
    ASSERT_TRUE(xh::tap(session, "5"));
    ASSERT_TRUE(xh::wait_property(
        session, window, "_NET_WM_NAME",
        [](const std::string& t) { return t.find("\u00d78") != std::string::npos; },
        TITLE_TIMEOUT_MS, &title))
        << title;
    EXPECT_EQ(paused_frame(title), paused) << "frames ran while paused";
    const std::string watching = "carblast \u2014 watching friend.run \u2014 frame ";
    const auto paused_title = [&watching](int64_t frame) {
        return "_NET_WM_NAME(UTF8_STRING) = \"" + watching + std::to_string(frame) +
               " of 198 \u2014 \u00d78 \u2014 paused \u2014 Esc quits\"\n";
    };
    ASSERT_TRUE(xh::tap(session, "Right"));
    ASSERT_TRUE(wait_property("_NET_WM_NAME", paused_title(paused + 1)));
    ASSERT_TRUE(xh::tap(session, "period"));
    ASSERT_TRUE(wait_property("_NET_WM_NAME", paused_title(paused + 2)));

    ASSERT_TRUE(xh::tap(session, "space"));
    const std::string end = "frame 198 of 198 \u2014 the run ended as recorded \u2014 Esc quits";
    EXPECT_TRUE(wait_title("carblast \u2014 watching friend.run \u2014 " + end,
                           "carblast - watching friend.run - frame 198 of 198 - the run ended "
                           "as recorded - Esc quits"));
    const xh::Image last = xh::screenshot(session, window);
    xh::wait_line(game, "carblast: the run ended as recorded", xh::STEP_TIMEOUT_MS);
    ASSERT_NO_FATAL_FAILURE(quit_with_esc(game));
    EXPECT_EQ(lines_with("carblast: the run ended as recorded"), 1U) << xh::output_of(game);
    std::stringstream kept;
    kept << std::ifstream(own_run, std::ios::binary).rdbuf();
    EXPECT_EQ(kept.str(), own);

    expect_replay_ends_on(session, dir, run, last);
}

// A run whose end line the game does not reach, watched from its link at
// x8 (the 5 key): the title and stderr name the first field that differs,
// and R starts it over from frame 0.
TEST_F(LevelWindow, AWatchedRunThatDoesNotReachItsEndSaysWhichField) {
    std::ifstream file(CARBLAST_SOURCE_DIR "/tools/screenshot.run", std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    std::string changed = text.str();
    const size_t score = changed.find("end score 152 ");
    ASSERT_NE(score, std::string::npos);
    changed.replace(score, 14, "end score 153 ");
    std::string link;
    ASSERT_TRUE(link_encode(changed, link));
    start_game(false, {std::string("--watch=https://example.org/carblast.html") +
                       std::string(RUN_LINK_KEY) + link});
    ASSERT_TRUE(xh::tap(session, "5"));
    const std::string outcome =
        "the run did not end as recorded: score is 152 where the run says 153";
    EXPECT_TRUE(wait_title(
        "carblast \u2014 watching a run link \u2014 frame 198 of 198 \u2014 " + outcome +
            " \u2014 Esc quits",
        "carblast - watching a run link - frame 198 of 198 - " + outcome + " - Esc quits"));
    ASSERT_TRUE(xh::tap(session, "space"));
    ASSERT_TRUE(xh::tap(session, "Home"));
    // The paused title's Latin-1 twin holds a byte xprop may show its own way.
    const std::string restarted =
        "_NET_WM_NAME(UTF8_STRING) = \"carblast \u2014 watching a run link \u2014 frame 0 of "
        "198 \u2014 \u00d78 \u2014 paused \u2014 Esc quits\"\n";
    EXPECT_TRUE(wait_property("_NET_WM_NAME", restarted));
    ASSERT_NO_FATAL_FAILURE(quit_with_esc(game));
    EXPECT_EQ(lines_with("carblast: " + outcome), 1U) << xh::output_of(game);
}

namespace {

// The shipped demo run's text, which ends as recorded after 198 frames.
std::string demo_run() {
    std::stringstream text;
    text << std::ifstream(CARBLAST_SOURCE_DIR "/tools/screenshot.run", std::ios::binary).rdbuf();
    return text.str();
}

}  // namespace

// A run named where a level goes is watched as --watch watches it, never
// played as a level's numbers: at x8 it ends as recorded.
TEST_F(LevelWindow, ARunAsTheLevelIsWatched) {
    std::ofstream(dir + "/friend.run", std::ios::binary) << demo_run();
    std::string link;
    ASSERT_TRUE(link_encode(demo_run(), link));
    const struct {
        std::string level;
        std::string name;
    } cases[] = {
        {"friend.run", "friend.run"},
        {"https://example.org/carblast.html#run=" + link, "a run link"},
    };
    for (const auto& c : cases) {
        xh::Child watcher;
        ASSERT_NO_FATAL_FAILURE(open_window(watcher, {CARBLAST_GAME, c.level}, dir));
        ASSERT_TRUE(xh::tap(session, "5"));
        EXPECT_TRUE(wait_title("carblast \u2014 watching " + c.name +
                                   " \u2014 frame 198 of 198 \u2014 the run ended as recorded "
                                   "\u2014 Esc quits",
                               "carblast - watching " + c.name +
                                   " - frame 198 of 198 - the run ended as recorded - Esc quits"))
            << xh::output_of(watcher);
        ASSERT_NO_FATAL_FAILURE(quit_with_esc(watcher));
    }
}

// A run file dropped onto a game being played ends that game, which is
// kept as the last run, and is watched; a run link dropped while watching
// takes its place. Real XDND drops.
TEST_F(LevelWindow, ADroppedRunIsWatchedAndTheGameBeforeItKept) {
    const LevelMap friend_level = test_level(0);
    std::ofstream(dir + "/friend.dat") << level_file_text(friend_level);
    std::ofstream(dir + "/friend.run", std::ios::binary) << demo_run();
    start_game(false, {"friend.dat"});
    EXPECT_EQ(wait_level(friend_level), "") << xh::output_of(game);

    std::string error;
    ASSERT_TRUE(xh::xdnd_drop(session, window, "text/uri-list",
                              xh::file_uri(dir + "/friend.run") + "\r\n", error))
        << error;
    const auto watching = [](const std::string& name) {
        return [name](const std::string& title) {
            return title.find("= \"carblast \u2014 watching " + name + " \u2014 frame ") !=
                   std::string::npos;
        };
    };
    std::string title;
    EXPECT_TRUE(xh::wait_property(session, window, "_NET_WM_NAME", watching("friend.run"),
                                  TITLE_TIMEOUT_MS, &title))
        << title << xh::output_of(game);
    // The game before the drop is the player's last run, on its level.
    std::stringstream kept;
    kept << std::ifstream(session.state_home + "/carblast/last.run", std::ios::binary).rdbuf();
    RunFile last;
    RunPlace place{};
    ASSERT_EQ(read_run_file(kept.str(), last, place), RUN_OK) << kept.str();
    EXPECT_EQ(last.level, level_file_text(friend_level));

    std::string link;
    ASSERT_TRUE(link_encode(demo_run(), link));
    ASSERT_TRUE(xh::xdnd_drop(session, window, "text/plain",
                              "https://example.org/carblast.html#run=" + link + "\n", error))
        << error;
    EXPECT_TRUE(xh::wait_property(session, window, "_NET_WM_NAME", watching("a run link"),
                                  TITLE_TIMEOUT_MS, &title))
        << title << xh::output_of(game);
    ASSERT_TRUE(xh::tap(session, "5"));
    EXPECT_TRUE(
        wait_title("carblast \u2014 watching a run link \u2014 frame 198 of 198 \u2014 "
                   "the run ended as recorded \u2014 Esc quits",
                   "carblast - watching a run link - frame 198 of 198 - the run ended as "
                   "recorded - Esc quits"));
    ASSERT_NO_FATAL_FAILURE(quit_with_esc(game));
}

// The window carries the desktop's icon, pixel for pixel (as ARGB
// cardinals, _NET_WM_ICON's form), and the class that the desktop entry's
// StartupWMClass names, so that title bars and docks show and match it.
TEST_F(GameWindow, CarriesTheDesktopIconAndTheEntrysWindowClass) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_file(&png, CARBLAST_DESKTOP_ICON), 0);
    png.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(png));
    ASSERT_NE(png_image_finish_read(&png, nullptr, rgba.data(), 0, nullptr), 0);
    std::string icon =
        "_NET_WM_ICON(CARDINAL) = " + std::to_string(png.width) + ", " + std::to_string(png.height);
    for (size_t k = 0; k + 3 < rgba.size(); k += 4) {
        const uint32_t argb = (uint32_t{rgba[k + 3]} << 24) | (uint32_t{rgba[k]} << 16) |
                              (uint32_t{rgba[k + 1]} << 8) | rgba[k + 2];
        icon += ", " + std::to_string(argb);
    }
    start_game();
    ASSERT_TRUE(wait_status([](const StatusLine&) { return true; }, xh::START_TIMEOUT_MS))
        << xh::output_of(game);
    std::string out;
    int code = -1;
    // 32c: the numbers themselves rather than xprop's picture of them.
    ASSERT_TRUE(xh::run(session,
                        {"/usr/bin/xprop", "-id", std::to_string(window), "-f", "_NET_WM_ICON",
                         "32c", "_NET_WM_ICON"},
                        out, code));
    EXPECT_TRUE(out == icon + "\n") << out.substr(0, 200);
    EXPECT_EQ(xh::property(session, window, "WM_CLASS"),
              "WM_CLASS(STRING) = \"carblast\", \"" CARBLAST_WINDOW_CLASS "\"\n");
    ASSERT_NO_FATAL_FAILURE(quit_with_esc(game));
}
#endif
