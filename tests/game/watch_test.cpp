// The watch keys and the title they show; the window test watches a run.
#include "program/watch_main.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game_test_support.h"
#include "platform/program.h"

namespace {

InputEvent key(int32_t code, int32_t type = EVENT_KEY_PRESSED) {
    return InputEvent{type, code, 0, 0, 0};
}

// Keys in order, from a control at ×1 playing, to what they leave.
TEST(Watch, KeysPauseStepSetTheSpeedAndRestart) {
    const struct {
        std::vector<InputEvent> events;
        int32_t speed;  // in halves
        bool paused;
        int32_t steps;
        bool restart;
    } cases[] = {
        {{key(57)}, 2, true, 0, false},                       // Space
        {{key(57), key(57)}, 2, false, 0, false},             // and again
        {{key(57, EVENT_KEY_REPEATED)}, 2, false, 0, false},  // a held Space
        {{key(77)}, 2, false, 0, false},                      // Right: playing, no step
        {{key(57), key(77), key(52)}, 2, true, 2, false},     // Right and '.'
        {{key(57), key(77), key(77, EVENT_KEY_REPEATED)}, 2, true, 2, false},
        {{key(57), key(77, EVENT_KEY_RELEASED)}, 2, true, 0, false},
        {{key(12), key(12), key(74)}, 1, false, 0, false},            // slower, down to ×½
        {{key(13), key(13), key(78), key(13)}, 16, false, 0, false},  // faster, up to ×8
        {{key(2)}, 1, false, 0, false},                               // 1: ×½
        {{key(6)}, 16, false, 0, false},                              // 5: ×8
        {{key(7)}, 2, false, 0, false},                               // 6: nothing
        {{key(19)}, 2, false, 0, true},                               // R
        {{key(71)}, 2, false, 0, true},                               // Home
        {{key(19, EVENT_KEY_RELEASED)}, 2, false, 0, false},
    };
    for (size_t k = 0; k < std::size(cases); ++k) {
        WatchControl control;
        for (const InputEvent& event : cases[k].events) {
            watch_take_event(control, event);
        }
        EXPECT_EQ(control.speed_halves, cases[k].speed) << "case " << k;
        EXPECT_EQ(control.paused, cases[k].paused) << "case " << k;
        EXPECT_EQ(control.steps, cases[k].steps) << "case " << k;
        EXPECT_EQ(control.restart, cases[k].restart) << "case " << k;
    }
}

TEST(Watch, TitleSaysFrameSpeedPauseAndOutcome) {
    WatchControl control;
    EXPECT_EQ(watch_title("a.run", 0, 198, control, ""),
              "watching a.run \u2014 frame 0 of 198 \u2014 \u00d71");
    control.speed_halves = 1;
    control.paused = true;
    EXPECT_EQ(watch_title("a.run", 120, 198, control, ""),
              "watching a.run \u2014 frame 120 of 198 \u2014 \u00d7\u00bd \u2014 paused");
    EXPECT_EQ(watch_title("a.run", 198, 198, control, "the run ended as recorded"),
              "watching a.run \u2014 frame 198 of 198 \u2014 the run ended as recorded");
}

// Starting the run over (R) starts the game up again, but a data file that
// cannot be read is said once, not at every start.
class WatchLoop : public GameTest {};

int32_t restarts_left = 0;

void restart_or_end(const std::string& /*difference*/) {
    if (restarts_left-- > 0) {
        watch_control.restart = true;
        return;
    }
    end_program(0);
}

TEST_F(WatchLoop, AMissingDataFileIsSaidOnceHoweverOftenTheRunStartsOver) {
    write_game_files(*dir, walled_level());
    std::filesystem::remove(dir->path() / "dat/font.dat");
    RunFile run;
    run.level = level_file_text(walled_level());
    run.letters = "AAA";
    options.report_data_files = true;
    EXPECT_EXIT(
        {
            headless_reset();
            restarts_left = 3;
            watch_run(run, options, WatchHooks{[](int64_t) {}, restart_or_end, nullptr});
        },
        ::testing::ExitedWithCode(0),
        ::testing::Eq("carblast: dat/font.dat: no such file; the score is not drawn\n"));
}

}  // namespace
