/*
 * Builds fixture levels and game data files in a scratch directory and drives the game on the
 * headless clock and input for the game tests. GameTest::SetUp makes the scratch directory and
 * moves the working directory into it, so the game's relative "dat/..." paths land there. start
 * writes the files, clears headless and program-wide state and starts the game. Tests call at
 * after start to script input relative to HEADLESS_START_MS. next_frame then runs loop iterations
 * until one frame has run and returns what that frame left.
 */
#include "game_test_support.h"

#include <stdlib.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "data/digit_font.h"
#include "display/canvas.h"
#include "game/projectile.h"
#include "platform/clock.h"
#include "platform/input.h"

// Every press is scheduled at the start time, then a plain sleep of HEADLESS_SAMPLE_MS moves the
// headless clock past it before the caller goes on.
void hold_keys(const std::vector<int32_t>& codes) {
    headless_reset();
    for (const int32_t code : codes) {
        headless_schedule(HeadlessInput{HEADLESS_START_MS, HEADLESS_PRESS, code, 0, 0});
    }
    sleep_ms(HEADLESS_SAMPLE_MS, SLEEP_PLAIN);
}

LevelMap filled_level(int32_t value) {
    LevelMap level;
    level.cells.fill(value);
    return level;
}

// Floor everywhere with a FIXTURE_WALL border: rows 0 and MAP_H - 1 and columns 0 and MAP_W - 1.
// The corners are written by both loops.
LevelMap walled_level() {
    LevelMap level = filled_level(CELL_FLOOR);
    for (int32_t x = 0; x < MAP_W; ++x) {
        level_cell(level, x, 0) = FIXTURE_WALL;
        level_cell(level, x, MAP_H - 1) = FIXTURE_WALL;
    }
    for (int32_t y = 0; y < MAP_H; ++y) {
        level_cell(level, 0, y) = FIXTURE_WALL;
        level_cell(level, MAP_W - 1, y) = FIXTURE_WALL;
    }
    return level;
}

ScratchDir::ScratchDir() {
#ifdef _WIN32
    // No mkdtemp: a name of our own, created only if it is not there yet.
    std::random_device random;
    // create_directory returns false for a name that already exists, so another test's directory
    // is never reused. After 100 failed tries path_ stays empty and the test is marked failed.
    for (int32_t attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
        const std::filesystem::path candidate =
            std::filesystem::temp_directory_path() / ("carblast-test-" + std::to_string(random()));
        std::error_code failure;
        if (std::filesystem::create_directory(candidate, failure)) {
            path_ = candidate.string();
        }
    }
    if (path_.empty()) {
        ADD_FAILURE() << "cannot create a scratch directory";
    }
#else
    // mkdtemp rewrites the trailing X characters in place, so it needs a writable, NUL-terminated
    // copy rather than the string's own buffer.
    std::string name = (std::filesystem::temp_directory_path() / "carblast-test-XXXXXX").string();
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    const char* made = mkdtemp(buffer.data());
    if (made == nullptr) {
        ADD_FAILURE() << "cannot create a scratch directory from " << name;
        return;
    }
    path_ = made;
#endif
}

// An empty path_ means nothing was created. The error_code overload keeps a failed removal from
// throwing out of the destructor.
ScratchDir::~ScratchDir() {
    if (!path_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
}

// Parent folders are made first, so a path such as "dat/map/lev1.dat" needs no separate setup.
void ScratchDir::write(const std::string& relative, const std::string& text) const {
    const std::filesystem::path file = path_ / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out << text;
    if (!out) {
        ADD_FAILURE() << "cannot write " << file;
    }
}

namespace {

// Writes edge rows of edge comma-separated values. For example, edge 2 and colour 7 give
// "7,7\n7,7\n".
std::string block_rows(int32_t edge, int32_t colour) {
    std::string text;
    for (int32_t r = 0; r < edge; ++r) {
        for (int32_t c = 0; c < edge; ++c) {
            text += std::to_string(colour);
            text += c + 1 < edge ? "," : "\n";
        }
    }
    return text;
}

}  // namespace

void write_game_files(const ScratchDir& dir, const LevelMap& level) {
    dir.write("dat/map/lev1.dat", level_file_text(level));
    std::string font;
    // Digit g is drawn in colour FIXTURE_DIGIT_0 + g, so a canvas pixel tells which digit the
    // score shows.
    for (int32_t g = 0; g < 10; ++g) {
        font += block_rows(GLYPH_EDGE, FIXTURE_DIGIT_0 + g);
    }
    dir.write("dat/font.dat", font);
    dir.write("dat/sprites/car.dat", "2,5,5\n" + block_rows(CAR_SIZE, FIXTURE_CAR_FRAME_1) +
                                         block_rows(CAR_SIZE, FIXTURE_CAR_FRAME_2));
    dir.write("dat/sprites/wall.dat", "1,1,1\n" + block_rows(1, FIXTURE_WALL));
    dir.write("dat/sprites/proj.dat", "1,1,1\n" + block_rows(1, FIXTURE_PROJECTILE));
}

void GameTest::SetUp() {
    dir = std::make_unique<ScratchDir>();
    previous_dir = std::filesystem::current_path();
    std::filesystem::current_path(dir->path());
}

// Switches back to the old directory before the scratch directory is removed.
void GameTest::TearDown() {
    std::filesystem::current_path(previous_dir);
    dir.reset();
}

void GameTest::start(const LevelMap& level) {
    write_game_files(*dir, level);
    headless_reset();
    // Program-wide state lives as long as the process; a game started by an
    // earlier test left its traces there.
    reset_program_state();
    *game = GameState{};
    start_up(*game, options);
}

void GameTest::at(int64_t ms, HeadlessAction action, int32_t code, int64_t stall_ms) {
    headless_schedule(
        HeadlessInput{HEADLESS_START_MS + ms, action, code, headless_char_code(code), stall_ms});
}

// Returns the car, projectile and score after the first iteration that ran a frame. An Esc stop,
// or no frame within 1000 iterations, is recorded as a test failure.
FrameRecord GameTest::next_frame() {
    const int64_t before = frames_run();
    // A frame is due at least every 100 ms: 1 ms sleeps reach it in time.
    for (int32_t i = 0; i < 1000; ++i) {
        const bool esc = frame_loop_iteration(*game);
        if (frames_run() != before) {
            EXPECT_FALSE(esc) << "Esc ended the loop";
            return FrameRecord{game->car, game->projectile, score};
        }
        if (esc) {
            ADD_FAILURE() << "Esc ended the loop before a frame ran";
            break;
        }
    }
    ADD_FAILURE() << "no frame ran";
    return FrameRecord{game->car, game->projectile, score};
}
