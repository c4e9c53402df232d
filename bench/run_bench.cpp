// What recording a run costs a frame: the frame's reads (four keys and one
// event) and the end of the frame with and without a recorder watching,
// and a whole frame with and without one.
#include <benchmark/benchmark.h>

#include "game/frame_input.h"
#include "game/frame_loop.h"
#include "platform/clock.h"
#include "platform/headless/headless.h"
#include "platform/input.h"

namespace {

// Keys held as a player holds them, so that the letters vary.
void hold_some_keys() {
    headless_reset();
    reset_program_state();
    headless_schedule(HeadlessInput{HEADLESS_START_MS, HEADLESS_PRESS, KEY_UP, 0, 0});
    headless_schedule(HeadlessInput{HEADLESS_START_MS, HEADLESS_PRESS, KEY_LEFT, 0, 0});
    sleep_ms(HEADLESS_SAMPLE_MS, SLEEP_PLAIN);
}

// A frame's reads, as drive_car and handle_event make them, and its end.
void frame_reads(const Car& car, const Projectile& projectile) {
    InputEvent event{};
    benchmark::DoNotOptimize(frame_key_down(KEY_UP));
    benchmark::DoNotOptimize(frame_key_down(KEY_LEFT));
    benchmark::DoNotOptimize(frame_key_down(KEY_RIGHT));
    benchmark::DoNotOptimize(frame_key_down(KEY_DOWN));
    benchmark::DoNotOptimize(frame_poll_event(event));
    frame_input_end(car, projectile);
}

void BM_frame_reads(benchmark::State& state) {
    hold_some_keys();
    const Car car = CAR_START;
    const Projectile projectile = PROJECTILE_START;
    for (auto _ : state) {
        frame_reads(car, projectile);
    }
}

void BM_frame_reads_recorded(benchmark::State& state) {
    hold_some_keys();
    const Car car = CAR_START;
    const Projectile projectile = PROJECTILE_START;
    static RunRecorder recorder;
    recorder_start(recorder, "");
    int64_t frames = 0;
    for (auto _ : state) {
        frame_reads(car, projectile);
        // A new recording every hour of frames, as a player starts games:
        // its cost, one reservation an hour, is part of the figure.
        if (++frames % static_cast<int64_t>(RUN_RECORDER_RESERVE) == 0) {
            recorder_start(recorder, "");
        }
    }
    benchmark::DoNotOptimize(recorder.letters.data());
    recorder_finish(car, projectile);
}

// Whole frames on the headless backend (the data folder is empty: nothing
// to draw but the cleared canvas, so recording weighs as much as it can).
void whole_frames(benchmark::State& state, bool record) {
    hold_some_keys();
    static GameState game;
    game = GameState{};
    start_up(game);
    static RunRecorder recorder;
    if (record) {
        recorder_start(recorder, "");
    }
    int64_t frames = 0;
    for (auto _ : state) {
        run_frame(game);
        if (record && ++frames % static_cast<int64_t>(RUN_RECORDER_RESERVE) == 0) {
            recorder_start(recorder, "");
        }
    }
    recorder_finish(game.car, game.projectile);
}

void BM_frame(benchmark::State& state) {
    whole_frames(state, false);
}

void BM_frame_recorded(benchmark::State& state) {
    whole_frames(state, true);
}

constexpr int REPETITIONS = 5;

BENCHMARK(BM_frame_reads)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(REPETITIONS)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_frame_reads_recorded)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(REPETITIONS)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_frame)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(REPETITIONS)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_frame_recorded)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(REPETITIONS)
    ->ReportAggregatesOnly(true);

}  // namespace
