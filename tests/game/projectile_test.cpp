// The projectile: the fire step, the flight and the blast with its score.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "data/direction.h"
#include "display/canvas.h"
#include "game/projectile.h"
#include "game_test_support.h"
#include "platform/clock.h"
#include "platform/input.h"

namespace {

// The car's top-left cell in the fire tests; the shot's start follows from it, for example (CX, CY
// + 2) when the car faces west.
constexpr int32_t CX = 10;
constexpr int32_t CY = 20;

// A one-cell sprite whose colour tells which direction and frame was drawn:
// 10 * direction + frame.
SpriteSet telltale_sprites() {
    // Directions 1 to 4 and frames 1 to 2 are indexed from 1, so each of the eight cells gets its
    // own colour; for example, direction 1 frame 1 gives 11 and direction 4 frame 2 gives 42.
    SpriteSet set;
    set.frame_count = 2;
    set.width = 1;
    set.height = 1;
    for (size_t d = 1; d <= 4; ++d) {
        for (size_t f = 1; f <= 2; ++f) {
            set.cells[d][f][0][0] = static_cast<int32_t>(10 * d + f);
        }
    }
    return set;
}

// The canvas is stored row by row, MAP_W cells to a row, so (40, 30) is at index 30 * 80 + 40 =
// 2440.
int32_t canvas_cell(int32_t x, int32_t y) {
    return canvas.pixels[static_cast<size_t>(y * MAP_W + x)];
}

class ProjectileTest : public ::testing::Test {
  protected:
    // update_projectile and blast_cells write to the program-wide canvas and score, so each test
    // starts with both cleared and with an empty input queue.
    void SetUp() override {
        headless_reset();
        canvas = Canvas{};
        score = 0;
    }
};

// Each case schedules its inputs, lets one sample pass so that they are due, and calls
// handle_event once. It then drains the queue to count what the call left behind. A fire shows as
// life set to PROJECTILE_LIFE; otherwise life keeps its value from before the call.
TEST_F(ProjectileTest, HandleEventTakesOneEventAndFiresOnlyOnACtrlRelease) {
    struct Case {
        const char* name;
        std::vector<HeadlessInput> inputs;  // all due at the first sample
        int32_t life;                       // before the call
        bool fires;
        int32_t left_queued;  // events still queued afterwards
    };
    // Every input is due at the backend's start time, with no stall.
    auto input = [](HeadlessAction action, int32_t code) {
        return HeadlessInput{HEADLESS_START_MS, action, code, 0, 0};
    };
    const std::vector<Case> cases{
        {"Ctrl released, nothing in flight", {input(HEADLESS_RELEASE, KEY_CTRL)}, 0, true, 0},
        {"Ctrl released while a shot flies: consumed and lost",
         {input(HEADLESS_RELEASE, KEY_CTRL)},
         7,
         false,
         0},
        {"Ctrl pressed", {input(HEADLESS_PRESS, KEY_CTRL)}, 0, false, 0},
        {"Ctrl repeated", {input(HEADLESS_REPEAT, KEY_CTRL)}, 0, false, 0},
        {"another key released", {input(HEADLESS_RELEASE, KEY_UP)}, 0, false, 0},
        {"close request", {input(HEADLESS_CLOSE, 0)}, 0, false, 0},
        {"a pointer move before the release: one event per call",
         {input(HEADLESS_POINTER, 0), input(HEADLESS_RELEASE, KEY_CTRL)},
         0,
         false,
         1},
        {"nothing queued", {}, 0, false, 0},
    };
    const Car car{CX, CY, DIR_NORTH, 1};
    for (const Case& c : cases) {
        headless_reset();
        for (const HeadlessInput& i : c.inputs) {
            headless_schedule(i);
        }
        // Advancing the clock by one sample period makes the scheduled inputs due before
        // handle_event polls.
        sleep_ms(HEADLESS_SAMPLE_MS, SLEEP_PLAIN);
        // A life above zero means a shot is in flight; the case with 7 checks that a Ctrl release
        // is then taken but does not fire.
        Projectile projectile{33, 44, DIR_EAST, c.life};
        InputEvent event{};
        handle_event(projectile, car, event);
        EXPECT_EQ(projectile.life, c.fires ? PROJECTILE_LIFE : c.life) << c.name;
        int32_t left = 0;
        InputEvent drained{};
        // Any event handle_event did not take is still queued; only the pointer case leaves one,
        // the Ctrl release behind it.
        while (poll_event(drained) != 0) {
            ++left;
        }
        EXPECT_EQ(left, c.left_queued) << c.name;
    }
}

TEST_F(ProjectileTest, AnOldReleaseLeftInTheRecordDoesNotFireAgain) {
    // The record is reused every frame and keeps the last event taken; with
    // nothing queued it must not count a second time.
    Projectile projectile = PROJECTILE_START;
    InputEvent event{EVENT_KEY_RELEASED, KEY_CTRL, 0, 0, 0};
    // SetUp leaves the queue empty, so the only Ctrl release here is the one already in the
    // record.
    handle_event(projectile, Car{CX, CY, DIR_WEST, 1}, event);
    EXPECT_EQ(projectile.life, 0);
}

TEST_F(ProjectileTest, FiresFromTheMiddleOfTheCarsFrontEdge) {
    struct Case {
        // Direction 0 is handled as south and 5 as west, the values a turn can reach before it
        // wraps.
        int32_t car_direction;  // 0 and 5: a turn of this frame not yet wrapped
        int32_t x;
        int32_t y;
        int32_t direction;
    };
    const std::array<Case, 6> cases{{
        {DIR_WEST, CX, CY + 2, DIR_WEST},
        {DIR_NORTH, CX + 2, CY, DIR_NORTH},
        {DIR_EAST, CX + 4, CY + 2, DIR_EAST},
        {DIR_SOUTH, CX + 2, CY + 4, DIR_SOUTH},
        {0, CX + 2, CY + 4, DIR_SOUTH},
        {5, CX, CY + 2, DIR_WEST},
    }};
    for (const Case& c : cases) {
        // The shot starts away from the car, facing north, with life 0, so each field the test
        // checks has to be set by the fire.
        Projectile projectile{70, 50, DIR_NORTH, 0};
        fire_projectile(projectile, Car{CX, CY, c.car_direction, 1});
        EXPECT_EQ(projectile.x, c.x) << "car direction " << c.car_direction;
        EXPECT_EQ(projectile.y, c.y) << "car direction " << c.car_direction;
        EXPECT_EQ(projectile.direction, c.direction) << "car direction " << c.car_direction;
        EXPECT_EQ(projectile.life, PROJECTILE_LIFE);
    }
}

TEST_F(ProjectileTest, DrawnInDirectionOneFrameOneWhereItStoodThenMovesThreeCells) {
    const SpriteSet sprites = telltale_sprites();
    LevelMap level = filled_level(CELL_FLOOR);
    // Whatever the direction, the shot is drawn with colour 11, direction 1 frame 1, at the cell
    // it stood on. It then moves 3 cells along its direction, and its life drops from 5 to 4.
    for (int32_t direction = DIR_WEST; direction <= DIR_SOUTH; ++direction) {
        canvas = Canvas{};
        Projectile projectile{40, 30, direction, 5};
        update_projectile(projectile, level, sprites);
        EXPECT_EQ(canvas_cell(40, 30), 11) << "direction " << direction;
        EXPECT_EQ(projectile.x, 40 + 3 * direction_dx(direction));
        EXPECT_EQ(projectile.y, 30 + 3 * direction_dy(direction));
        EXPECT_EQ(projectile.life, 4);
    }
    EXPECT_EQ(level.cells, filled_level(CELL_FLOOR).cells);
    EXPECT_EQ(score, 0);
}

TEST_F(ProjectileTest, IdleProjectileIsNeitherDrawnNorMoved) {
    const SpriteSet sprites = telltale_sprites();
    // The level is all 0, so a blast would change cells and raise the score; with life 0, neither
    // happens.
    LevelMap level = filled_level(0);
    Projectile projectile{40, 30, DIR_EAST, 0};
    update_projectile(projectile, level, sprites);
    EXPECT_EQ(canvas.pixels, Canvas{}.pixels);
    EXPECT_EQ(projectile.x, 40);
    EXPECT_EQ(projectile.life, 0);
    EXPECT_EQ(score, 0);
}

TEST_F(ProjectileTest, SixtyCellsOverFloorAndGoneAfterTheTwentiethDrawnFrame) {
    const SpriteSet sprites = telltale_sprites();
    LevelMap level = filled_level(CELL_FLOOR);
    // Fired from x 5, the shot's last position is 5 + 20 * 3 = 65, so this non-floor cell at 66 is
    // never reached.
    level_cell(level, 66, CY + 2) = 9;  // one cell beyond the reach of a shot
    const LevelMap before = level;
    Projectile projectile = PROJECTILE_START;
    fire_projectile(projectile, Car{1, CY, DIR_EAST, 1});  // from x 5
    int32_t drawn = 0;
    // The loop runs 25 times, five more than the life, to show that frames after the last one draw
    // nothing. Frame n draws the shot at 5 + 3n.
    for (int32_t frame = 0; frame < 25; ++frame) {
        canvas = Canvas{};
        update_projectile(projectile, level, sprites);
        if (canvas.pixels != Canvas{}.pixels) {
            ++drawn;
            EXPECT_EQ(canvas_cell(5 + 3 * frame, CY + 2), 11) << "frame " << frame;
        }
    }
    EXPECT_EQ(drawn, 20);
    EXPECT_EQ(projectile.x, 65);
    EXPECT_EQ(projectile.life, 0);
    EXPECT_EQ(level.cells, before.cells);
    EXPECT_EQ(score, 0);
}

TEST_F(ProjectileTest, OnItsLastFrameItStillMovesAndBlasts) {
    const SpriteSet sprites = telltale_sprites();
    LevelMap level = filled_level(CELL_FLOOR);
    // With life 1 the shot still takes its step from 40 to 43. It hits this single non-floor cell
    // and blasts it, which gives a score of 1.
    level_cell(level, 43, 30) = 5;
    Projectile projectile{40, 30, DIR_EAST, 1};
    update_projectile(projectile, level, sprites);
    EXPECT_EQ(projectile.life, 0);
    EXPECT_EQ(projectile.x, 43);
    EXPECT_EQ(level_cell(level, 43, 30), CELL_FLOOR);
    EXPECT_EQ(score, 1);
}

TEST_F(ProjectileTest, LeavingTheGridEndsTheFlightWithoutABlast) {
    struct Case {
        const char* name;
        Projectile projectile;
        int32_t end_x;
        int32_t end_y;
    };
    // The shot advances one cell at a time and stops at the first cell outside the grid. From x 1
    // heading west it passes 0 and ends at -1; from y 58 heading south it passes 59 and ends at
    // 60.
    const std::array<Case, 4> cases{{
        {"west", {1, 30, DIR_WEST, 10}, -1, 30},
        {"north", {40, 0, DIR_NORTH, 10}, 40, -1},
        {"east", {77, 30, DIR_EAST, 10}, 80, 30},
        {"south", {40, 58, DIR_SOUTH, 10}, 40, 60},
    }};
    const SpriteSet sprites = telltale_sprites();
    for (const Case& c : cases) {
        // Walls everywhere but the way out, so that a read beyond the grid or
        // a blast would show.
        LevelMap level = filled_level(6);
        Projectile projectile = c.projectile;
        // The loop turns floor every in-grid cell from the start to the edge along the shot's
        // direction.
        for (int32_t x = projectile.x, y = projectile.y; cell_inside(x, y);
             x += direction_dx(projectile.direction), y += direction_dy(projectile.direction)) {
            level_cell(level, x, y) = CELL_FLOOR;
        }
        const LevelMap before = level;
        update_projectile(projectile, level, sprites);
        EXPECT_EQ(projectile.life, 0) << c.name;
        EXPECT_EQ(projectile.x, c.end_x) << c.name;
        EXPECT_EQ(projectile.y, c.end_y) << c.name;
        EXPECT_EQ(level.cells, before.cells) << c.name;
        EXPECT_EQ(score, 0) << c.name;
    }
}

TEST_F(ProjectileTest, AnObstacleRightInFrontIsHitAtTheFirstStepAndTheBlastTakesTheCarsFront) {
    // The car stands on wall cells; the fire cell itself is never tested.
    LevelMap level = filled_level(CELL_FLOOR);
    // The car's five by five cells hold 4. The shot fired west starts on (CX, CY + 2), one of
    // these cells, and is not stopped there.
    for (int32_t x = CX; x < CX + CAR_SIZE; ++x) {
        for (int32_t y = CY; y < CY + CAR_SIZE; ++y) {
            level_cell(level, x, y) = 4;
        }
    }
    // The first step west lands on this cell, which holds 8, so the blast is centred on (CX - 1,
    // CY + 2).
    level_cell(level, CX - 1, CY + 2) = 8;
    Projectile projectile = PROJECTILE_START;
    fire_projectile(projectile, Car{CX, CY, DIR_WEST, 1});
    update_projectile(projectile, level, telltale_sprites());
    EXPECT_EQ(projectile.x, CX - 1);
    EXPECT_EQ(projectile.life, 0);
    // The square x CX-3..CX+1, y CY..CY+4: the impact cell and the car's two
    // front columns, ten cells under the car.
    EXPECT_EQ(score, 11);
    for (int32_t y = CY; y < CY + CAR_SIZE; ++y) {
        EXPECT_EQ(level_cell(level, CX, y), CELL_FLOOR);
        EXPECT_EQ(level_cell(level, CX + 1, y), CELL_FLOOR);
        EXPECT_EQ(level_cell(level, CX + 2, y), 4);
    }
}

TEST_F(ProjectileTest, BlastTurnsTheSquareIntoFloorAndCountsEachChangedCell) {
    struct Case {
        const char* name;
        int32_t x;
        int32_t y;
        int32_t changed;
    };
    // The square has a radius of BLAST_RADIUS around the impact cell, 25 cells in all. At x 1,
    // column -1 is cut off, leaving 4 * 5 = 20 cells; at x 1, y 1, 4 * 4 = 16 remain. An impact on
    // the outer ring changes nothing at all.
    const std::array<Case, 13> cases{{
        {"inside", 40, 30, 25},
        {"x 1: column -1 lies beyond the grid", 1, 30, 20},
        {"x 78: column 80 lies beyond the grid", 78, 30, 20},
        {"y 1", 40, 1, 20},
        {"y 58", 40, 58, 20},
        {"x 1, y 1", 1, 1, 16},
        {"x 78, y 58", 78, 58, 16},
        {"x 2, y 2: the whole square is inside", 2, 2, 25},
        {"ring x 0", 0, 30, 0},
        {"ring x 79", 79, 30, 0},
        {"ring y 0", 40, 0, 0},
        {"ring y 59", 40, 59, 0},
        {"corner", 0, 0, 0},
    }};
    for (const Case& c : cases) {
        score = 0;
        LevelMap level = filled_level(3);
        blast_cells(level, c.x, c.y);
        EXPECT_EQ(score, c.changed) << c.name;
        int32_t floor = 0;
        for (int32_t x = 0; x < MAP_W; ++x) {
            for (int32_t y = 0; y < MAP_H; ++y) {
                // When a case expects no change, no cell is expected to be floor, so the whole
                // level must still hold 3.
                const bool in_square = std::abs(x - c.x) <= BLAST_RADIUS &&
                                       std::abs(y - c.y) <= BLAST_RADIUS && c.changed > 0;
                EXPECT_EQ(level_cell(level, x, y), in_square ? CELL_FLOOR : 3)
                    << c.name << " at " << x << "," << y;
                floor += level_cell(level, x, y) == CELL_FLOOR ? 1 : 0;
            }
        }
        // The number of floor cells equals the score, so each cell the blast changed was counted
        // exactly once.
        EXPECT_EQ(floor, c.changed) << c.name;
    }
}

TEST_F(ProjectileTest, BlastCountsEveryValueButFloorNegativeAndZeroIncluded) {
    LevelMap level = filled_level(CELL_FLOOR);
    // Column 38 of the square: the values that must all go.
    const std::array<int32_t, 5> values{0, -1, INT32_MIN, 2, 255};
    for (int32_t i = 0; i < 5; ++i) {
        level_cell(level, 38, 28 + i) = values[static_cast<size_t>(i)];
    }
    level_cell(level, 40, 30) = -7;         // the impact cell itself
    // This cell lies 3 columns from the impact, one beyond the radius, so it keeps its value.
    level_cell(level, 43, 30) = INT32_MAX;  // just outside the square
    blast_cells(level, 40, 30);
    EXPECT_EQ(score, 6);
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(level_cell(level, 38, 28 + i), CELL_FLOOR);
    }
    EXPECT_EQ(level_cell(level, 40, 30), CELL_FLOOR);
    EXPECT_EQ(level_cell(level, 43, 30), INT32_MAX);
}

}  // namespace
