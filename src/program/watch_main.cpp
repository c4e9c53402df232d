#include "program/watch_main.h"

#include <cstdio>
#include <utility>

#include "game/frame_input.h"
#include "platform/level_drop.h"
#include "platform/program.h"
#include "program/messages.h"

namespace {

// Scan codes of the watch keys that input.h does not name.
constexpr int32_t KEY_1 = 2;
constexpr int32_t KEY_5 = 6;
constexpr int32_t KEY_MINUS = 12;
constexpr int32_t KEY_EQUAL = 13;  // '+' with Shift
constexpr int32_t KEY_R = 19;
constexpr int32_t KEY_PERIOD = 52;
constexpr int32_t KEY_SPACE = 57;
constexpr int32_t KEY_HOME = 71;
constexpr int32_t KEY_PAD_MINUS = 74;
constexpr int32_t KEY_PAD_PLUS = 78;

// "×½", "×1" ... "×8" for a speed in halves.
std::string speed_name(int32_t halves) {
    return halves == 1 ? "\u00d7\u00bd" : "\u00d7" + std::to_string(halves / 2);
}
constexpr const char* DASH = " \u2014 ";

}  // namespace

void watch_take_event(WatchControl& control, const InputEvent& event) {
    const bool pressed = event.type == EVENT_KEY_PRESSED;
    if (!pressed && event.type != EVENT_KEY_REPEATED) {
        return;
    }
    const int32_t code = event.scan_code;
    if (code == KEY_RIGHT || code == KEY_PERIOD) {
        // Held down, the step repeats with the keyboard.
        control.steps += control.paused ? 1 : 0;
        return;
    }
    if (!pressed) {
        return;
    }
    int32_t& halves = control.speed_halves;
    if (code == KEY_SPACE) {
        control.paused = !control.paused;
        control.steps = 0;
    } else if (code == KEY_MINUS || code == KEY_PAD_MINUS) {
        halves = halves > 1 ? halves / 2 : 1;
    } else if (code == KEY_EQUAL || code == KEY_PAD_PLUS) {
        halves = halves < WATCH_SPEED_MAX ? halves * 2 : WATCH_SPEED_MAX;
    } else if (code >= KEY_1 && code <= KEY_5) {
        halves = 1 << (code - KEY_1);
    } else if (code == KEY_R || code == KEY_HOME) {
        control.restart = true;
    }
}

std::string watch_title(const std::string& name, int64_t frame, int64_t frames,
                        const WatchControl& control, const std::string& outcome) {
    std::string title = "watching " + name + DASH + "frame " + std::to_string(frame) + " of " +
                        std::to_string(frames);
    if (!outcome.empty()) {
        return title + DASH + outcome;
    }
    title += DASH;
    title += speed_name(control.speed_halves);
    if (control.paused) {
        title += DASH;
        title += "paused";
    }
    return title;
}

namespace {

// The run being watched, for the hooks; set by watch_main.
WatchStart* watching = nullptr;

// What the title shows, kept between the hooks' calls on the game's thread.
int64_t shown_frame = 0;
std::string outcome;
std::string shown_title;
bool outcome_said = false;

void show() {
    const std::string title =
        watch_title(watching->name, shown_frame, static_cast<int64_t>(watching->run.letters.size()),
                    watch_control, outcome);
    if (title != shown_title) {
        show_in_title(title.c_str());
        shown_title = title;
    }
}

void shown(int64_t frame) {
    shown_frame = frame;
    if (frame == 0) {
        outcome.clear();  // from the start again
    }
    show();
}

void ended(const std::string& difference) {
    outcome = difference.empty() ? "the run ended as recorded"
                                 : "the run did not end as recorded: " + difference;
    if (!outcome_said) {
        say("carblast: %s", outcome.c_str());
        outcome_said = true;
    }
    show();
}

void poll() {
    if (key_down(KEY_ESC) != 0) {
        playback_stop();
        end_program(0);
    }
    // Nothing is recorded while watching: an end from outside ends at once.
    int32_t code = 0;
    if (outside_end_requested(code)) {
        playback_stop();
        end_program(code);
    }
    // The run's level is the one watched: a level dropped meanwhile is let
    // go, and the title, which the drop renamed, is said again. A dropped
    // run (which the drop reader has read whole) is watched from its start.
    std::string dropped;
    std::string name;
    if (take_dropped_level(dropped, name)) {
        shown_title.clear();
        RunFile run;
        RunPlace place{};
        if (dropped.starts_with(RUN_FIRST_LINE) && read_run_file(dropped, run, place) == RUN_OK) {
            // The letters being played go with the old run.
            playback_stop();
            watching->run = std::move(run);
            watching->name = std::move(name);
            watch_control = WatchControl{};
            watch_control.restart = true;
            outcome.clear();
            outcome_said = false;
        }
    }
    InputEvent event{};
    while (poll_event(event) != 0) {
        watch_take_event(watch_control, event);
    }
    show();
}

}  // namespace

void watch_main(WatchStart& start, const StartOptions& options) {
    watching = &start;
    watch_run(start.run, options, WatchHooks{shown, ended, poll});
}
