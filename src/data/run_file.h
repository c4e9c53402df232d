// The run file: a game as the level it was played on and what each frame
// read, one format for the desktop, the browser and the tools.
//
//   carblast run 1
//   level <B>
//   <exactly B bytes: the level file as the game read it>
//   frames <N>
//   <N frame letters, 80 to a line; the last line holds the rest>
//   end score <S> car <x> <y> <direction> <anim_frame> projectile <life> <x> <y>
//       <direction> level-crc32 <8 lowercase hex digits>          (one line)
//
// ASCII, every line ended by LF, written in exactly this form; the reader
// refuses anything else with one sentence. A frame letter is the character
// at index v of RUN_LETTERS, v the sum of the RUN_HELD_* bits below. The
// end line is the state after the last frame; its CRC-32 is that of the
// final level written as a level file (level_file_text).
//
// tests/data/run_file_vectors.txt holds texts and what they mean, and
// refused texts with their sentences. The browser reads runs with this reader
// too, compiled into its game (src/program/web/web_runs.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "data/level_map.h"

inline constexpr std::string_view RUN_LETTERS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

// A run file's first line, which no other text the game reads starts with.
inline constexpr std::string_view RUN_FIRST_LINE = "carblast run 1\n";

// What one frame read: the bits of its letter.
inline constexpr int32_t RUN_HELD_UP = 1;        // key_down(72) returned non-zero
inline constexpr int32_t RUN_HELD_DOWN = 2;      // key_down(80)
inline constexpr int32_t RUN_HELD_LEFT = 4;      // key_down(75)
inline constexpr int32_t RUN_HELD_RIGHT = 8;     // key_down(77)
inline constexpr int32_t RUN_CTRL_RELEASE = 16;  // the event taken was a release of Ctrl

// A run is at most 24 hours of frames; a longer game keeps its first 24 hours.
inline constexpr int64_t RUN_MAX_FRAMES = 864'000;
inline constexpr int32_t RUN_LETTERS_PER_LINE = 80;
// A level a run carries is at most this long, as a level link's is.
inline constexpr size_t RUN_MAX_LEVEL_BYTES = size_t{1} << 20;
// The longest run file: the longest level, 24 hours of letters with their
// line ends, and the four other lines, which are far shorter than the rest.
inline constexpr size_t RUN_MAX_FILE_BYTES = size_t{2} << 20;

// The state after the last frame, as the end line gives it.
struct RunEnd {
    int32_t score;
    int32_t car_x;
    int32_t car_y;
    int32_t car_direction;
    int32_t car_anim_frame;
    int32_t projectile_life;
    int32_t projectile_x;
    int32_t projectile_y;
    int32_t projectile_direction;
    uint32_t level_crc32;
};

struct RunFile {
    std::string level;    // the level file's bytes
    std::string letters;  // one frame letter per frame, no line ends
    RunEnd end;
};

enum RunStatus : int32_t {
    RUN_OK,
    RUN_TOO_LARGE,        // more than RUN_MAX_FILE_BYTES
    RUN_NOT_A_RUN,        // the first line is not "carblast run 1"
    RUN_CR_LF,            // the first line ends in CR LF: lines were converted
    RUN_BYTE_ORDER_MARK,  // the text starts with a UTF-8 byte order mark: an editor added it
    RUN_BAD_LEVEL_LINE,   // the second line is not "level <B>"
    RUN_LEVEL_TOO_LARGE,  // B is more than RUN_MAX_LEVEL_BYTES
    RUN_LEVEL_LENGTH,     // B bytes, an LF and "frames " do not follow
    RUN_BAD_FRAMES_LINE,  // "frames " is not followed by a count and LF
    RUN_TOO_MANY_FRAMES,  // the count is more than RUN_MAX_FRAMES
    RUN_BAD_LETTER,       // a character outside RUN_LETTERS among the letters
    RUN_NO_END,           // the text ends without an end line
    RUN_FRAME_COUNT,      // the letters do not number what the frames line says
    RUN_FRAME_LINES,      // the letters are not written 80 to a line
    RUN_BAD_END,          // the end line is not in its form
    RUN_AFTER_END,        // something follows the end line
};

// Where the reader found the fault: line and column from 1, the level's own
// lines counted; 0, 0 for a fault of the whole text (RUN_TOO_LARGE).
struct RunPlace {
    int64_t line;
    int64_t column;
};

// The letter of a frame's bits (0..31; other values are masked to 5 bits).
inline char run_letter(int32_t bits) {
    return RUN_LETTERS[static_cast<size_t>(bits & 31)];
}
// The bits of a frame letter, or -1 for a character that is none.
int32_t run_letter_bits(char letter);

// The run file's text. Called once, when a game ends; level and letters as
// the recorder holds them (at most RUN_MAX_LEVEL_BYTES and RUN_MAX_FRAMES).
std::string run_file_text(std::string_view level, std::string_view letters, const RunEnd& end);

// Reads a whole run file. On anything but RUN_OK, `run` is left empty and
// `place` tells where the fault is.
RunStatus read_run_file(std::string_view text, RunFile& run, RunPlace& place);

// The first field, in the end line's order, in which the state a replay
// reached differs from the recorded one, said as "car x is 5 where the run
// says 7" (the level's CRC-32 in hex); "" when they are the same.
std::string run_end_difference(const RunEnd& reached, const RunEnd& recorded);

// One sentence for a player on why a run was refused.
const char* run_status_message(RunStatus status);

// The CRC-32 of bytes, the same value zlib's crc32 gives (the browser build
// has no zlib, and the game computes it when a run ends).
uint32_t run_crc32(std::string_view bytes);

// The CRC-32 of the level written as a level file: the end line's last field.
uint32_t level_crc32(const LevelMap& level);
