/*
 * Plays a recorded run back in a window, reusing the game's start-up and frame procedure while the
 * playback answers each frame's input. watch_main loops until Esc. Each pass hands every queued
 * event to watch_take_event, which changes the WatchControl it shares with the loop (pause, single
 * steps, speed, restart). It then runs a frame when one is due or stepped. Once frame_input.next
 * reaches the run's letter count, the end state is checked against the recorded end. The result
 * goes to stderr once and into the title that watch_title builds.
 */
#include "game/watch.h"

#include <cstdio>

#include "game/frame_input.h"
#include "game/frame_loop.h"
#include "platform/clock.h"
#include "platform/level_drop.h"
#include "platform/program.h"

// Read by watch_main for the run and its name, so it must be filled before watch_main starts.
WatchStart watch_start;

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

constexpr const char* SPEED_NAMES[] = {"\u00d7\u00bd", "\u00d71", "\u00d72", "\u00d74", "\u00d78"};
constexpr const char* DASH = " \u2014 ";

}  // namespace

// Only presses and repeats count. A step key adds a step on repeats too, but only while paused;
// every other key acts on its first press alone. Pausing or resuming drops pending steps. Minus
// and plus stop at the ends of the speed range; key 1 gives speed 0 and key 5 gives speed 4.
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
    if (code == KEY_SPACE) {
        control.paused = !control.paused;
        control.steps = 0;
    } else if (code == KEY_MINUS || code == KEY_PAD_MINUS) {
        control.speed = control.speed > 0 ? control.speed - 1 : 0;
    } else if (code == KEY_EQUAL || code == KEY_PAD_PLUS) {
        control.speed =
            control.speed < WATCH_SPEED_COUNT - 1 ? control.speed + 1 : WATCH_SPEED_COUNT - 1;
    } else if (code >= KEY_1 && code <= KEY_5) {
        control.speed = code - KEY_1;
    } else if (code == KEY_R || code == KEY_HOME) {
        control.restart = true;
    }
}

// Once an outcome exists it takes the place of the speed and the paused mark.
std::string watch_title(const std::string& name, int64_t frame, int64_t frames,
                        const WatchControl& control, const std::string& outcome) {
    std::string title = "watching " + name + DASH + "frame " + std::to_string(frame) + " of " +
                        std::to_string(frames);
    if (!outcome.empty()) {
        return title + DASH + outcome;
    }
    title += DASH;
    title += SPEED_NAMES[control.speed];
    if (control.paused) {
        title += DASH;
        title += "paused";
    }
    return title;
}

void watch_main() {
    // Static, as the entry procedure's: the state lives for the whole run.
    static GameState game;
    const RunFile& run = watch_start.run;
    const auto frames = static_cast<int64_t>(run.letters.size());
    start_up(game);
    playback_start(run.letters);
    WatchControl control;
    double next = clock_seconds();  // when the next frame is due, unless paused
    bool said = false;              // the outcome went to stderr
    std::string outcome;
    std::string shown;
    std::string dropped;
    InputEvent event{};
    while (key_down(KEY_ESC) == 0) {
        // The run's level is the one watched: a level dropped meanwhile is
        // let go, and the title, which the drop renamed, is said again.
        if (take_dropped_level(dropped)) {
            shown.clear();
        }
        // Taken before the events so that a resume sets next to now below, and time spent paused
        // is not caught up in a burst.
        const bool was_paused = control.paused;
        // poll_event, not frame_poll_event: these keys steer the watching, while the frames' own
        // events come from the playback.
        while (poll_event(event) != 0) {
            watch_take_event(control, event);
        }
        if (control.restart) {
            control.restart = false;
            // `said` stays true, so a second playthrough's outcome shows in the title but not
            // again on stderr.
            restart_with_level(game, run.level);
            playback_start(run.letters);
            outcome.clear();
            next = clock_seconds();
        }
        const auto frame = static_cast<int64_t>(frame_input.next);
        const double now = clock_seconds();
        bool ran = false;
        // Frames stop at the run's last letter. For example, a speed whose WATCH_SPEED_HALVES
        // entry is 4 makes a frame last 0.1 × 2 / 4 = 0.05 s.
        if (frame < frames && (control.paused ? control.steps > 0 : now >= next)) {
            run_frame(game);
            ran = true;
            if (control.paused) {
                --control.steps;
            } else {
                // A frame of ×1 lasts FRAME_PERIOD; a watcher who fell behind
                // goes on from now rather than in a burst.
                next += FRAME_PERIOD * 2.0 / WATCH_SPEED_HALVES[control.speed];
                next = next < now ? now : next;
            }
        }
        if (!control.paused && was_paused) {
            next = now;
        }
        // The outcome is set once per playthrough; its being non-empty keeps it from being worked
        // out again.
        if (static_cast<int64_t>(frame_input.next) == frames && outcome.empty()) {
            const std::string difference =
                run_end_difference(run_end_state(game.car, game.projectile), run.end);
            outcome = difference.empty() ? "the run ended as recorded"
                                         : "the run did not end as recorded: " + difference;
            if (!said) {
                std::fprintf(stderr, "carblast: %s\n", outcome.c_str());
                said = true;
            }
        }
        const std::string title = watch_title(
            watch_start.name, static_cast<int64_t>(frame_input.next), frames, control, outcome);
        if (title != shown) {
            change_level_title(title.c_str());
            shown = title;
        }
        // Only a pass that ran no frame sleeps, so due frames follow each other without a pause.
        if (!ran) {
            sleep_ms(1, SLEEP_PLAIN);
        }
    }
    playback_stop();
    end_program(0);
}
