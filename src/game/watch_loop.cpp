#include "game/watch_loop.h"

#include "game/frame_input.h"
#include "game/frame_loop.h"
#include "platform/clock.h"

namespace {

// A fresh game on the run's level, its reads from the run's letters.
// The data files are judged at the first start only: what could not be
// read is said once, however often the run starts over.
void begin(GameState& game, const RunFile& run, const StartOptions& options, bool first) {
    reset_program_state();
    StartOptions from_run = options;
    from_run.report_data_files = options.report_data_files && first;
    from_run.level_from_bytes = true;
    from_run.level_bytes = run.level;
    from_run.keep_run = nullptr;
    game = GameState{};
    start_up(game, from_run);
    playback_start(run.letters);
}

// The seconds from one frame to the next at the control's speed.
double period() {
    int32_t halves = watch_control.speed_halves;
    halves = halves < 1 ? 1 : (halves > WATCH_SPEED_MAX ? WATCH_SPEED_MAX : halves);
    return FRAME_PERIOD * WATCH_SPEED_NORMAL / halves;
}

}  // namespace

void watch_run(const RunFile& run, const StartOptions& options, const WatchHooks& hooks) {
    static GameState game;
    int64_t frames = 0;
    bool restart = true;
    bool first = true;
    bool ended = false;
    double plan = 0.0;
    for (;;) {
        if (hooks.poll != nullptr) {
            hooks.poll();
        }
        if (restart || watch_control.restart) {
            watch_control.restart = false;
            restart = false;
            // The poll may have put another run in place.
            frames = static_cast<int64_t>(run.letters.size());
            begin(game, run, options, first);
            first = false;
            plan = clock_seconds();
            ended = false;
            hooks.shown(0);
            if (frames == 0) {
                ended = true;
                hooks.ended(run_end_difference(run_end_state(game.car, game.projectile), run.end));
            }
        }
        const double now = clock_seconds();
        bool due = false;
        if (!ended && watch_control.paused) {
            due = watch_control.steps > 0;
            watch_control.steps -= due ? 1 : 0;
            plan = now;  // a resumed run goes on from now, with no burst
        } else if (!ended) {
            // As the game's loop: the plan advances from itself, so a frame
            // that starts late does not shift the next, and the speed holds.
            due = now > plan;
        }
        if (!due) {
            sleep_ms(1, SLEEP_PLAIN);
            continue;
        }
        run_frame(game);
        plan += period();
        const auto frame = static_cast<int64_t>(frame_input.next);
        hooks.shown(frame);
        if (frame >= frames) {
            ended = true;
            hooks.ended(run_end_difference(run_end_state(game.car, game.projectile), run.end));
        }
    }
}
