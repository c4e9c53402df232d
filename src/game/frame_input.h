// What a frame reads from the platform, in one place: the four key tests of
// drive_car (Up, Left, Right, Down) and the one event of handle_event. A run
// recorder watches these reads; a run player answers them in place of the
// platform. Both live here, above the backends, so that the window, the
// browser and the headless backend record and play runs alike.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "data/run_file.h"
#include "game/car.h"
#include "game/projectile.h"
#include "platform/input.h"

// A run being recorded: the level, the frame letters so far and, once the
// game is over or the run is full, the end line's state.
struct RunRecorder {
    std::string level;    // the level file's bytes, as the game read them
    std::string letters;  // one letter per frame, at most RUN_MAX_FRAMES
    RunEnd end{};         // set when the run fills up, else by recorder_finish
    bool full = false;    // RUN_MAX_FRAMES frames are in: later frames are not kept
};

// Frames whose letters the recorder holds before it first grows: an hour.
inline constexpr size_t RUN_RECORDER_RESERVE = 36'000;

// Program-wide, like the level: read and written by the game's one thread.
struct FrameInput {
    int32_t bits = 0;                 // RUN_HELD_* / RUN_CTRL_RELEASE read in this frame
    RunRecorder* recorder = nullptr;  // when set, watches every frame's reads
    std::string_view playback;        // when not empty, frame letters that answer the reads
    size_t next = 0;                  // playback: the letter of the next frame
    bool playing = false;             // the reads come from `playback`, never the platform
};

inline constinit FrameInput frame_input{};

// Called by drive_car for 72, 75, 77 and 80: key_down(code), or the key's bit
// of the playback letter (past the last letter: not held). Notes what it
// returned.
int32_t frame_key_down(int32_t code);

// Called by handle_event once a frame: poll_event(event), or, from the
// playback letter, a Ctrl release (type 2, scan code 29) or nothing. Notes
// whether the event taken was a Ctrl release.
int32_t frame_poll_event(InputEvent& event);

// Called by run_frame at the end of every frame, with the state the frame
// left: the recorder takes the frame's letter (and, with the last frame a
// run can hold, its end state); the player moves to the next letter.
void frame_input_end(const Car& car, const Projectile& projectile);

// Starts recording into `recorder`, which the caller owns and keeps until
// recording stops, a game on the level whose bytes are `level` (at most
// RUN_MAX_LEVEL_BYTES for the run to be written); reserves room for an hour
// of letters, so that frames allocate nothing until then.
void recorder_start(RunRecorder& recorder, std::string_view level);

// Called when the game is over: the end state, unless the run filled up
// earlier and keeps the state of that moment. Stops the recording.
void recorder_finish(const Car& car, const Projectile& projectile);

// Plays `letters` (which must stay in place while they play) from the first
// frame on; no platform input reaches the frame until playback_stop.
void playback_start(std::string_view letters);
void playback_stop();

// The run file of a finished recording.
std::string recorder_text(const RunRecorder& recorder);

// The end line's state now: score, car, projectile and the CRC-32 of the
// level as a level file.
RunEnd run_end_state(const Car& car, const Projectile& projectile);
