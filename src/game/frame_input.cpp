/*
 * Stands between the game's per-frame input reads and the platform: each read goes to the platform
 * or, during playback, is answered from the current run letter, and every read that comes back as
 * down sets its bit in frame_input.bits. frame_input_end closes the frame by turning those bits
 * into one letter for the recorder, moving playback to the next letter and clearing the bits, so
 * it must run once after every frame's reads. recorder_start with recorder_finish, and
 * playback_start with playback_stop, bracket a run by setting the shared frame_input fields.
 */
#include "game/frame_input.h"

namespace {

int32_t key_bit(int32_t code) {
    switch (code) {
        case KEY_UP:
            return RUN_HELD_UP;
        case KEY_DOWN:
            return RUN_HELD_DOWN;
        case KEY_LEFT:
            return RUN_HELD_LEFT;
        case KEY_RIGHT:
            return RUN_HELD_RIGHT;
        default:
            // Keys other than the four arrows have no bit: in playback they always read as up, and
            // they are never recorded.
            return 0;
    }
}

// The bits of the letter the current frame plays; 0 past the last one.
int32_t playback_bits() {
    const FrameInput& in = frame_input;
    return in.next < in.playback.size() ? run_letter_bits(in.playback[in.next]) : 0;
}

}  // namespace

int32_t frame_key_down(int32_t code) {
    const int32_t bit = key_bit(code);
    int32_t down = 0;
    if (frame_input.playing) {
        // Callers only compare the result with 0, so -1 serves as held.
        down = (playback_bits() & bit) != 0 ? -1 : 0;
    } else {
        down = key_down(code);
    }
    if (down != 0) {
        frame_input.bits |= bit;
    }
    return down;
}

int32_t frame_poll_event(InputEvent& event) {
    int32_t taken = 0;
    if (frame_input.playing) {
        if ((playback_bits() & RUN_CTRL_RELEASE) != 0) {
            // In playback a Ctrl release is the only event the game can receive; its remaining
            // fields are zero.
            event = InputEvent{EVENT_KEY_RELEASED, KEY_CTRL, 0, 0, 0};
            taken = -1;
        }
    } else {
        taken = poll_event(event);
    }
    // Live and played Ctrl releases both set the bit, so the frame's letter shows it either way.
    if (taken != 0 && event.type == EVENT_KEY_RELEASED && event.scan_code == KEY_CTRL) {
        frame_input.bits |= RUN_CTRL_RELEASE;
    }
    return taken;
}

void frame_input_end(const Car& car, const Projectile& projectile) {
    FrameInput& in = frame_input;
    RunRecorder* recorder = in.recorder;
    // Once full, letters are no longer appended, but playback still advances and the bits are
    // still cleared below.
    if (recorder != nullptr && !recorder->full) {
        recorder->letters += run_letter(in.bits);
        if (recorder->letters.size() == static_cast<size_t>(RUN_MAX_FRAMES)) {
            // A longer game keeps its first 24 hours, ending as they ended.
            recorder->end = run_end_state(car, projectile);
            recorder->full = true;
        }
    }
    if (in.playing) {
        ++in.next;
    }
    // Cleared every frame, so each letter holds only the reads of its own frame.
    in.bits = 0;
}

void recorder_start(RunRecorder& recorder, std::string_view level) {
    // Resetting first drops any earlier run, including a full flag, before the recorder is
    // attached.
    recorder = RunRecorder{};
    recorder.level.assign(level);
    recorder.letters.reserve(RUN_RECORDER_RESERVE);
    frame_input.recorder = &recorder;
    frame_input.bits = 0;
}

void recorder_finish(const Car& car, const Projectile& projectile) {
    RunRecorder* recorder = frame_input.recorder;
    if (recorder != nullptr && !recorder->full) {
        recorder->end = run_end_state(car, projectile);
    }
    // Detached here, so later frame_input_end calls record nothing; the recorded contents stay
    // with the recorder's owner.
    frame_input.recorder = nullptr;
}

void playback_start(std::string_view letters) {
    frame_input.playback = letters;
    frame_input.next = 0;
    frame_input.playing = true;
    frame_input.bits = 0;
}

void playback_stop() {
    frame_input.playback = {};
    frame_input.next = 0;
    frame_input.playing = false;
}

std::string recorder_text(const RunRecorder& recorder) {
    return run_file_text(recorder.level, recorder.letters, recorder.end);
}

RunEnd run_end_state(const Car& car, const Projectile& projectile) {
    return RunEnd{
        score,           car.x,        car.y,        car.direction,        car.anim_frame,
        projectile.life, projectile.x, projectile.y, projectile.direction, level_crc32(level_map)};
}
