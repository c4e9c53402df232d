// What start-up reads when someone else names the level or the data folder:
// a level given as bytes replaces the level file, and --data's folder
// becomes the working directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "data/digit_font.h"
#include "data/level_map.h"
#include "game_test_support.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/level_drop.h"
#include "program/data_folder.h"

namespace {

bool at_start(const Car& car) {
    return car.x == CAR_START.x && car.y == CAR_START.y && car.direction == CAR_START.direction &&
           car.anim_frame == CAR_START.anim_frame;
}

bool none_in_flight(const Projectile& p) {
    return p.x == 0 && p.y == 0 && p.direction == 0 && p.life == 0;
}

class StartLevel : public GameTest {};

TEST_F(StartLevel, BytesReplaceTheLevelFileAndTheRestComesFromDat) {
    LevelMap given = walled_level();
    level_cell(given, 40, 30) = 9;
    options.level_from_bytes = true;
    options.level_bytes = level_file_text(given);
    start(filled_level(4));  // dat/map/lev1.dat: all 4, never read
    EXPECT_EQ(level_map.cells, given.cells);
    // The font and the sprites still come from dat/.
    EXPECT_EQ(game->car_sprites.width, 5U);
    EXPECT_EQ(next_frame().score, 0);
}

TEST_F(StartLevel, EmptyBytesAreAnEmptyLevelAsAnEmptyFileWouldBe) {
    options.level_from_bytes = true;
    start(walled_level());
    for (const int32_t cell : level_map.cells) {
        ASSERT_EQ(cell, 0);
    }
}

TEST_F(StartLevel, WithoutBytesTheLevelFileIsRead) {
    start(walled_level());
    EXPECT_EQ(level_map.cells, walled_level().cells);
}

// A level dropped onto the window, taken at a frame boundary: the game
// starts over on it as at start-up, whatever the old game held.
TEST_F(StartLevel, ADroppedLevelStartsTheGameOverOnIt) {
    LevelMap target = walled_level();
    for (int32_t y = 1; y < 6; ++y) {
        level_cell(target, 9, y) = 7;  // a wall east of the car's start
    }
    start(target);
    at(before_frame(1), HEADLESS_PRESS, KEY_RIGHT);  // the car turns and turns
    at(before_frame(2), HEADLESS_PRESS, KEY_CTRL);
    at(before_frame(3), HEADLESS_RELEASE, KEY_CTRL);
    FrameRecord record{};
    for (int32_t k = 0; k < 8; ++k) {
        record = next_frame();
    }
    ASSERT_FALSE(at_start(record.car));
    // Still held and still queued when the level comes: a press of Up, and
    // Right, which would go on turning the car.
    at(now_ms() + 5, HEADLESS_PRESS, KEY_UP);
    for (int32_t k = 0; k < 20; ++k) {
        sleep_ms(1, SLEEP_PLAIN);
    }
    ASSERT_NE(key_down(KEY_RIGHT), 0);
    score = 55;

    LevelMap dropped = walled_level();
    level_cell(dropped, 40, 40) = 3;
    headless_drop_level(level_file_text(dropped));
    EXPECT_FALSE(frame_loop_iteration(*game));  // takes the level; no frame is due at once
    EXPECT_EQ(level_map.cells, dropped.cells);
    EXPECT_EQ(score, 0);
    EXPECT_TRUE(at_start(game->car));
    EXPECT_TRUE(none_in_flight(game->projectile));
    EXPECT_EQ(key_down(KEY_RIGHT), 0);
    EXPECT_EQ(key_down(KEY_UP), 0);
    InputEvent event{};
    EXPECT_EQ(poll_event(event), 0) << "the queue still held type " << event.type;
    EXPECT_DOUBLE_EQ(game->next_frame_time + 0.001, clock_seconds());
    // The next frame is the new game's first: nothing held, nothing queued.
    record = next_frame();
    EXPECT_EQ(record.car.x, CAR_START.x);
    EXPECT_EQ(record.car.y, CAR_START.y);
    EXPECT_EQ(record.car.direction, CAR_START.direction);
    EXPECT_EQ(record.score, 0);
    EXPECT_TRUE(headless_stats().screen_open);
    std::string none;
    EXPECT_FALSE(take_dropped_level(none));
}

// Departure: a data file that cannot be read is said once on stderr; the
// game plays on as designed. Only main asks for it.
TEST_F(StartLevel, EachDataFileThatCannotBeReadIsSaidOnce) {
    write_game_files(*dir, walled_level());
    std::filesystem::remove(dir->path() / "dat/sprites/proj.dat");
    std::filesystem::remove(dir->path() / "dat/font.dat");
    std::filesystem::create_directory(dir->path() / "dat/font.dat");
    const auto start_up_stderr = [this] {
        headless_reset();
        reset_program_state();
        *game = GameState{};
        ::testing::internal::CaptureStderr();
        start_up(*game, options);
        return ::testing::internal::GetCapturedStderr();
    };
    EXPECT_EQ(start_up_stderr(), "");
    options.report_data_files = true;
    EXPECT_EQ(start_up_stderr(),
              "carblast: dat/font.dat: a directory, not a regular file; the score is not drawn\n"
              "carblast: dat/sprites/proj.dat: no such file; shots are not drawn\n");
    options.data_folder = "/somewhere";
    std::filesystem::remove(dir->path() / "dat/map/lev1.dat");
    EXPECT_EQ(start_up_stderr(),
              "carblast: /somewhere/dat/map/lev1.dat: no such file; the level is empty\n"
              "carblast: /somewhere/dat/font.dat: a directory, not a regular file; the score is "
              "not drawn\n"
              "carblast: /somewhere/dat/sprites/proj.dat: no such file; shots are not drawn\n");
    // A level given as bytes opens no level file, so says nothing of it.
    options.level_from_bytes = true;
    EXPECT_EQ(start_up_stderr().find("lev1.dat"), std::string::npos);
    // Play is as designed: the car is there, the font reads as zeros.
    EXPECT_EQ(game->car_sprites.width, 5U);
    EXPECT_EQ(digit_font.glyphs[0][0][0], 0);
}

using DataFolder = GameTest;

TEST_F(DataFolder, BecomesTheWorkingDirectory) {
    dir->write("elsewhere/dat/font.dat", "1");
    std::string sentence;
    ASSERT_TRUE(enter_data_folder("elsewhere", sentence)) << sentence;
    EXPECT_TRUE(sentence.empty());
    EXPECT_EQ(std::filesystem::current_path(),
              std::filesystem::canonical(dir->path() / "elsewhere"));
}

TEST_F(DataFolder, ThatCannotBeEnteredChangesNothingAndSaysWhy) {
    dir->write("a_file", "1");
    const struct {
        const char* folder;
        const char* sentence;
    } cases[] = {
        {"nowhere", "--data nowhere: no such folder"},
        {"a_file", "--data a_file: not a folder"},
        {"", "--data : no such folder"},
    };
    for (const auto& c : cases) {
        std::string sentence;
        EXPECT_FALSE(enter_data_folder(c.folder, sentence)) << c.folder;
        EXPECT_EQ(sentence, c.sentence);
        EXPECT_EQ(std::filesystem::current_path(), dir->path());
    }
}

}  // namespace
