// Recording what frames read and playing it back: the letters a game's
// frames leave, a game played back from its letters, and the recorder's
// limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "data/run_file.h"
#include "game/frame_input.h"
#include "game_test_support.h"
#include "platform/display.h"
#include "platform/input.h"

namespace {

using FrameInputTest = GameTest;

// Frame k (from 0) reads what the samples before it left: letters follow
// key_down as the frame saw it, and the one event the frame took.
TEST_F(FrameInputTest, TheLettersAreWhatEachFrameRead) {
    start(walled_level());
    RunRecorder recorder;
    recorder_start(recorder, "");
    at(before_frame(1), HEADLESS_PRESS, KEY_UP);      // frame 1: Up; takes the Up press
    at(before_frame(2), HEADLESS_PRESS, KEY_LEFT);    // frame 2: Up Left; the Left press
    at(before_frame(3), HEADLESS_RELEASE, KEY_UP);    // frame 3: Left; the Up release
    at(before_frame(4), HEADLESS_RELEASE, KEY_LEFT);  // frame 4: nothing; the Left release
    at(before_frame(5), HEADLESS_PRESS, KEY_CTRL);    // frame 5: the Ctrl press
    at(before_frame(6), HEADLESS_RELEASE, KEY_CTRL);  // frame 6: the Ctrl release fires
    // A release while the shot flies is taken, and counts, though it fires nothing.
    at(before_frame(8), HEADLESS_RELEASE, KEY_CTRL);
    // Down pressed and released between two samples is never seen; its two
    // events wait in the ring and hold up the Ctrl release behind them.
    at(before_frame(10), HEADLESS_PRESS, KEY_DOWN);
    at(before_frame(10), HEADLESS_RELEASE, KEY_DOWN);
    at(before_frame(10), HEADLESS_RELEASE, KEY_CTRL);  // taken at frame 12
    at(before_frame(13), HEADLESS_PRESS, KEY_RIGHT);
    at(before_frame(13), HEADLESS_PRESS, KEY_DOWN);  // frame 13: Right Down
    at(before_frame(13), HEADLESS_PRESS, KEY_UP);    // with Up: all four
    at(before_frame(13), HEADLESS_PRESS, KEY_LEFT);
    for (int32_t k = 0; k < 15; ++k) {
        next_frame();
    }
    EXPECT_EQ(recorder.letters, "ABFEAAQAQAAAQPP");
    EXPECT_EQ(game->projectile.life, 11);  // fired at frame 6, never again
    recorder_finish(game->car, game->projectile);
    EXPECT_EQ(frame_input.recorder, nullptr);
    const RunEnd end = recorder.end;
    EXPECT_EQ(end.car_x, game->car.x);
    EXPECT_EQ(end.car_direction, game->car.direction);
    EXPECT_EQ(end.projectile_life, 11);
    EXPECT_EQ(end.level_crc32, level_crc32(level_map));
    // Frames after the recording stopped leave nothing.
    next_frame();
    EXPECT_EQ(recorder.letters.size(), 15U);
}

// A level with blocks to blast in every direction.
LevelMap busy_level() {
    LevelMap level = walled_level();
    for (int32_t x = 10; x < MAP_W - 10; x += 9) {
        for (int32_t y = 8; y < MAP_H - 8; y += 7) {
            level_cell(level, x, y) = 2 + (x + y) % 13;
            level_cell(level, x + 1, y) = -3;
            level_cell(level, x, y + 1) = 0;
        }
    }
    return level;
}

struct Played {
    std::string letters;
    RunEnd end;
    std::vector<uint8_t> screen;
    LevelMap level;
};

// A game played from its letters reads them as the recorded game read its
// keys: it records the same letters and ends in the same state, level and
// picture, though no key reaches it.
TEST_F(FrameInputTest, AGamePlayedFromItsLettersEndsAsRecorded) {
    constexpr int32_t FRAMES = 600;
    start(busy_level());
    RunRecorder recorder;
    recorder_start(recorder, "");
    uint32_t seed = 7;
    const std::array<int32_t, 5> keys{KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_CTRL};
    for (int64_t ms = 20; ms < FRAMES * 100; ms += 10 + seed % 170) {
        seed = seed * 1664525U + 1013904223U;
        const int32_t key = keys[(seed >> 8) % keys.size()];
        at(ms, (seed >> 20) % 3 == 0 ? HEADLESS_PRESS : HEADLESS_RELEASE, key);
    }
    for (int32_t k = 0; k < FRAMES; ++k) {
        next_frame();
    }
    recorder_finish(game->car, game->projectile);
    const uint8_t* shown = screen_framebuffer();
    const Played recorded{recorder.letters, recorder.end,
                          std::vector<uint8_t>(shown, shown + SCREEN_BYTES), level_map};
    ASSERT_GT(recorded.end.score, 0) << "the script should blast something";
    ASSERT_NE(recorded.letters.find_first_not_of('A'), std::string::npos);

    start(busy_level());
    playback_start(recorded.letters);
    RunRecorder again;
    recorder_start(again, "");
    for (int32_t k = 0; k < FRAMES; ++k) {
        next_frame();
    }
    recorder_finish(game->car, game->projectile);
    playback_stop();
    EXPECT_EQ(again.letters, recorded.letters);
    EXPECT_EQ(std::memcmp(&again.end, &recorded.end, sizeof(RunEnd)), 0);
    EXPECT_EQ(level_map.cells, recorded.level.cells);
    EXPECT_TRUE(std::equal(recorded.screen.begin(), recorded.screen.end(), shown));
}

// Past its last letter a playback holds nothing and fires nothing.
TEST_F(FrameInputTest, PastTheLastLetterNothingIsRead) {
    start(walled_level());
    hold_keys({KEY_LEFT});  // the platform's keys never reach a playback
    playback_start("7");
    InputEvent event{};
    EXPECT_EQ(frame_key_down(KEY_LEFT), -1);
    EXPECT_EQ(frame_poll_event(event), -1);
    EXPECT_EQ(event.type, EVENT_KEY_RELEASED);
    EXPECT_EQ(event.scan_code, KEY_CTRL);
    frame_input_end(game->car, game->projectile);
    EXPECT_EQ(frame_key_down(KEY_LEFT), 0);
    EXPECT_EQ(frame_key_down(KEY_UP), 0);
    EXPECT_EQ(frame_poll_event(event), 0);
    playback_stop();
    EXPECT_EQ(frame_key_down(KEY_LEFT), -1);  // the platform again
}

// An hour of frames allocates nothing after the start; a game longer than
// 24 hours keeps its first 24, with the state of that moment.
TEST_F(FrameInputTest, TheRecorderReservesAnHourAndStopsAt24Hours) {
    start(walled_level());
    RunRecorder recorder;
    recorder_start(recorder, "");
    const size_t capacity = recorder.letters.capacity();
    const char* buffer = recorder.letters.data();
    Car car = game->car;
    for (size_t k = 0; k < RUN_RECORDER_RESERVE; ++k) {
        frame_input_end(car, game->projectile);
    }
    EXPECT_EQ(recorder.letters.capacity(), capacity);
    EXPECT_EQ(recorder.letters.data(), buffer);
    for (int64_t k = static_cast<int64_t>(RUN_RECORDER_RESERVE); k < RUN_MAX_FRAMES - 1; ++k) {
        frame_input_end(car, game->projectile);
    }
    car.x = 40;
    frame_input_end(car, game->projectile);  // the last frame a run holds
    car.x = 50;
    frame_input_end(car, game->projectile);
    EXPECT_TRUE(recorder.full);
    EXPECT_EQ(recorder.letters.size(), static_cast<size_t>(RUN_MAX_FRAMES));
    recorder_finish(car, game->projectile);
    EXPECT_EQ(recorder.end.car_x, 40);
}

}  // namespace

namespace {

// The games a dropped level ended, as the keep hook saw them.
std::vector<std::string> kept_before_drop;

void keep_before_drop(const RunRecorder& recorder, bool dropped) {
    EXPECT_TRUE(dropped);
    kept_before_drop.push_back(recorder_text(recorder));
}

// A level dropped onto the window ends the game being played, whose run is
// kept as it stands (its end line the state of its last frame), and starts
// a new game: the run recorded from then on is that game's, on the dropped
// level, from its first frame.
TEST_F(FrameInputTest, ADroppedLevelKeepsTheGameBeforeItAndStartsANewRun) {
    start(walled_level());
    RunRecorder recorder;
    recorder_start(recorder, level_file_text(walled_level()));
    kept_before_drop.clear();
    game->keep_run = keep_before_drop;
    for (int32_t k = 0; k < 3; ++k) {
        next_frame();
    }
    EXPECT_EQ(recorder.letters.size(), 3U);
    const RunEnd before = run_end_state(game->car, game->projectile);
    headless_drop_level("7\n");
    for (int32_t k = 0; k < 2; ++k) {
        next_frame();
    }
    EXPECT_EQ(recorder.level, "7\n");
    EXPECT_EQ(recorder.letters, "AA");
    recorder_finish(game->car, game->projectile);
    EXPECT_EQ(recorder.end.level_crc32, level_crc32(level_map));

    ASSERT_EQ(kept_before_drop.size(), 1U);
    RunFile kept;
    RunPlace place{};
    ASSERT_EQ(read_run_file(kept_before_drop[0], kept, place), RUN_OK) << kept_before_drop[0];
    EXPECT_EQ(kept.level, level_file_text(walled_level()));
    EXPECT_EQ(kept.letters, "AAA");
    EXPECT_EQ(run_end_difference(before, kept.end), "");
}

}  // namespace

namespace {

// What a dropped run handed on: the game kept before it and the run.
struct DroppedRun {
    std::vector<std::string> kept;
    std::vector<bool> kept_dropped;
    std::string text;
    std::string title;
};
DroppedRun dropped_run;

void keep_before_run(const RunRecorder& recorder, bool dropped) {
    dropped_run.kept.push_back(recorder_text(recorder));
    dropped_run.kept_dropped.push_back(dropped);
}

void watch_run_hook(const std::string& run_text, const std::string& title) {
    dropped_run.text = run_text;
    dropped_run.title = title;
}

// A run dropped onto the window is watched, not played as a level: the
// game being played is over as if Esc had ended it (its run kept as the
// last game), and the run goes to the watch with its title. The level and
// the score stay as they were until the watch starts.
TEST_F(FrameInputTest, ADroppedRunEndsTheGameAndGoesToTheWatch) {
    start(walled_level());
    RunRecorder recorder;
    recorder_start(recorder, level_file_text(walled_level()));
    dropped_run = DroppedRun{};
    game->keep_run = keep_before_run;
    game->watch_dropped_run = watch_run_hook;
    for (int32_t k = 0; k < 3; ++k) {
        next_frame();
    }
    score = 7;
    const std::string run = run_file_text("1,2\n", "AQ", RunEnd{});
    headless_drop_level(run, "friend.run");
    EXPECT_FALSE(frame_loop_iteration(*game));
    EXPECT_EQ(dropped_run.text, run);
    EXPECT_EQ(dropped_run.title, "friend.run");
    ASSERT_EQ(dropped_run.kept.size(), 1U);
    EXPECT_FALSE(dropped_run.kept_dropped[0]);
    RunFile kept;
    RunPlace place{};
    ASSERT_EQ(read_run_file(dropped_run.kept[0], kept, place), RUN_OK) << dropped_run.kept[0];
    EXPECT_EQ(kept.letters, "AAA");
    EXPECT_EQ(level_map.cells, walled_level().cells);
    EXPECT_EQ(score, 7);
    EXPECT_EQ(frame_input.recorder, nullptr);
}

}  // namespace
