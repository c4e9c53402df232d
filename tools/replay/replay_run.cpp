#include "replay_run.h"

#include <algorithm>
#include <memory>

#include "data/digit_font.h"
#include "display/canvas.h"
#include "display/png_file.h"
#include "game/frame_input.h"
#include "game/frame_loop.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/headless/headless.h"
#include "platform/input.h"
#include "platform/program.h"

namespace {

HeadlessAction headless_action(ReplayAction action) {
    switch (action) {
        case REPLAY_PRESS:
            return HEADLESS_PRESS;
        case REPLAY_RELEASE:
            return HEADLESS_RELEASE;
        case REPLAY_REPEAT:
            return HEADLESS_REPEAT;
        case REPLAY_POINTER:
            return HEADLESS_POINTER;
        case REPLAY_CLOSE:
            return HEADLESS_CLOSE;
        case REPLAY_FOCUS_LOST:
            return HEADLESS_FOCUS_LOST;
        case REPLAY_FOCUS_GAINED:
            return HEADLESS_FOCUS_GAINED;
        default:
            return HEADLESS_STALL;
    }
}

// The first sample at or after ms: the clock starts on a sample.
int64_t sample_at_or_after(int64_t ms) {
    return (ms + HEADLESS_SAMPLE_MS - 1) / HEADLESS_SAMPLE_MS * HEADLESS_SAMPLE_MS;
}

void append_state(std::string& out, const Car& car, const Projectile& p, int32_t score_value) {
    out += "\"car\":{\"x\":" + std::to_string(car.x) + ",\"y\":" + std::to_string(car.y) +
           ",\"direction\":" + std::to_string(car.direction) +
           ",\"anim_frame\":" + std::to_string(car.anim_frame) +
           "},\"projectile\":{\"x\":" + std::to_string(p.x) + ",\"y\":" + std::to_string(p.y) +
           ",\"direction\":" + std::to_string(p.direction) + ",\"life\":" + std::to_string(p.life) +
           "},\"score\":" + std::to_string(score_value);
}

// Counts the frames of a run, traces them and shows their pictures.
struct FrameCounter {
    int64_t start;  // the start-up clock reading
    OutputFile* trace;
    const FramePictures* pictures;
    std::string line;
};

// One frame-loop iteration; when it ran a frame, counts, traces and shows
// it. True when Esc ended the loop.
bool iterate(GameState& game, FrameCounter& counter, ReplayOutcome& outcome) {
    const int64_t frames_before = headless_stats().outer_unlocks;
    const bool esc = frame_loop_iteration(game);
    // Every frame ends with one outermost screen_unlock.
    if (headless_stats().outer_unlocks != frames_before) {
        ++outcome.frames;
        if (counter.trace != nullptr) {
            counter.line = "{\"frame\":" + std::to_string(outcome.frames) +
                           ",\"time_ms\":" + std::to_string(headless_now_ms() - counter.start) +
                           ",";
            append_state(counter.line, game.car, game.projectile, score);
            counter.line += "}\n";
            output_write(*counter.trace, counter.line);
        }
        if (counter.pictures != nullptr) {
            counter.pictures->frame(counter.pictures->context, screen_framebuffer(),
                                    outcome.frames);
        }
    }
    return esc;
}

// A fresh game, as a new process starts it.
void start_afresh(GameState& game, const StartOptions& options) {
    headless_reset();
    reset_program_state();
    game = GameState{};
    start_up(game, options);
}

}  // namespace

int64_t replay_end_ms(const ReplayScript* script) {
    if (script == nullptr) {
        return REPLAY_TAIL_MS;
    }
    int64_t last = 0;
    for (const ReplayEntry& entry : script->entries) {
        if (entry.action == REPLAY_END) {
            return sample_at_or_after(entry.at_ms);
        }
        last = std::max(last, entry.at_ms);
        // A stall holds the process up: its entry is over when the stall is.
        // One taken while another holds the process lengthens the hold, as
        // the backend's clock does, so stalls that overlap add up.
        if (entry.action == REPLAY_STALL) {
            last += entry.stall_ms;
        }
    }
    return sample_at_or_after(last + REPLAY_TAIL_MS);
}

ReplayOutcome run_replay(const ReplayScript* script, OutputFile* trace,
                         const ReplayProgress* progress, RunRecorder* recorder,
                         const FramePictures* pictures, const StartOptions& options) {
    // Everything a previous run in this process left behind goes: the
    // backend, and the program-wide state that start-up does not set. The
    // game state is large for a stack; like the entry procedure's, it lives
    // as long as the program.
    static GameState game;
    start_afresh(game, options);
    if (recorder != nullptr) {
        recorder_start(*recorder, options.level_bytes);
    }
    const int64_t start = headless_now_ms();  // start-up's clock reading
    const int64_t end_at = start + replay_end_ms(script);
    if (script != nullptr) {
        for (const ReplayEntry& entry : script->entries) {
            if (entry.action == REPLAY_END) {
                break;  // the run is over there: what follows never takes effect
            }
            headless_schedule(HeadlessInput{start + entry.at_ms, headless_action(entry.action),
                                            entry.scan_code, headless_char_code(entry.scan_code),
                                            entry.stall_ms});
        }
    }

    ReplayOutcome outcome{0, false, 0, game.car, game.projectile, score};
    FrameCounter counter{start, trace, pictures, {}};
    int64_t iterations = 0;
    while (headless_now_ms() < end_at) {
        if (progress != nullptr && ++iterations % REPLAY_PROGRESS_EVERY == 0) {
            progress->report(progress->context, headless_now_ms() - start, end_at - start,
                             outcome.frames);
        }
        if (iterate(game, counter, outcome)) {
            // As the entry procedure does; the Esc press was a typed key, so
            // this returns at once.
            wait_key(WAIT_FOREVER);
            outcome.ended_by_esc = true;
            break;
        }
    }
    if (recorder != nullptr) {
        recorder_finish(game.car, game.projectile);
    }
    outcome.time_ms = headless_now_ms() - start;
    outcome.car = game.car;
    outcome.projectile = game.projectile;
    outcome.score = score;
    return outcome;
}

ReplayOutcome run_replay_run(const RunFile& run, OutputFile* trace, RunEnd& reached,
                             const ReplayProgress* progress, const FramePictures* pictures) {
    static GameState game;
    // The level the run was played on, in place of the data folder's.
    StartOptions options;
    options.level_from_bytes = true;
    options.level_bytes = run.level;
    start_afresh(game, options);

    const int64_t start = headless_now_ms();
    const auto frames = static_cast<int64_t>(run.letters.size());
    // Frame k runs once the clock has passed 100 k ms: the last one by then.
    const int64_t end_ms = frames * 100;
    playback_start(run.letters);
    ReplayOutcome outcome{0, false, 0, game.car, game.projectile, score};
    FrameCounter counter{start, trace, pictures, {}};
    int64_t iterations = 0;
    while (outcome.frames < frames) {
        if (progress != nullptr && ++iterations % REPLAY_PROGRESS_EVERY == 0) {
            progress->report(progress->context, headless_now_ms() - start, end_ms, outcome.frames);
        }
        // The loop idles in 1 ms sleeps until the next frame is due. In a
        // playback nothing it reads can change meanwhile (no key is held,
        // Esc included, and no event comes), so all but the last of those
        // milliseconds are slept at once; the loop itself still decides
        // when the frame runs.
        const double ahead_ms = (game.next_frame_time - clock_seconds()) * 1000.0;
        if (ahead_ms > 2.0) {
            sleep_ms(static_cast<int32_t>(ahead_ms) - 1, SLEEP_PLAIN);
        }
        iterate(game, counter, outcome);
    }
    playback_stop();
    outcome.time_ms = headless_now_ms() - start;
    outcome.car = game.car;
    outcome.projectile = game.projectile;
    outcome.score = score;
    reached = run_end_state(game.car, game.projectile);
    return outcome;
}

std::string outcome_json(const ReplayOutcome& outcome) {
    std::string out = "{\"frames\":" + std::to_string(outcome.frames) + ",\"ended_by\":\"" +
                      (outcome.ended_by_esc ? "esc" : "end") +
                      "\",\"time_ms\":" + std::to_string(outcome.time_ms) + ",";
    append_state(out, outcome.car, outcome.projectile, outcome.score);
    out += "}";
    return out;
}

bool write_screen_png(const char* path, const uint8_t* pixels, std::string& error) {
    // One byte per pixel, each a palette index: the framebuffer as it is.
    return write_png(path, PngPicture{pixels, SCREEN_W, SCREEN_H, true}, error);
}
