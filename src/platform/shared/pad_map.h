// Game controllers in the terms of the keys: which keys a controller's
// buttons and left stick stand for. The mapping is fixed.
#pragma once

#include <array>
#include <cstdint>

#include "platform/input.h"
#include "platform/shared/pc_keys.h"

// The keys a controller can hold, as bits of a mask: bit i is the key with
// scan code PAD_KEY_CODES[i].
inline constexpr std::array<int32_t, 6> PAD_KEY_CODES = {KEY_UP,    KEY_DOWN, KEY_LEFT,
                                                         KEY_RIGHT, KEY_CTRL, KEY_ESC};
// The character a key types when a controller presses it: Esc types 27, as
// the key does; the others type none.
inline constexpr std::array<int32_t, 6> PAD_KEY_CHARS = {0, 0, 0, 0, 0, CHAR_ESC};

// How far the left stick must leave its centre, out of 32767, before it
// counts as an arrow: about a third of its travel, so that a worn stick
// resting off centre holds nothing.
inline constexpr int32_t PAD_STICK_DEAD_ZONE = 10923;

// One controller as read at a sample.
struct PadReading {
    bool dpad_up = false;
    bool dpad_down = false;
    bool dpad_left = false;
    bool dpad_right = false;
    bool fire = false;    // A, B, X, Y or a shoulder button
    bool quit = false;    // Start or Back
    int32_t stick_x = 0;  // left stick, -32768 (left) to 32767 (right)
    int32_t stick_y = 0;  // -32768 (up) to 32767 (down)
};

// The keys one controller holds (a mask over PAD_KEY_CODES). The D-pad and
// the stick give the arrows, each stick axis on its own, so a stick held
// diagonally holds two arrows; the face and shoulder buttons give Ctrl,
// Start and Back give Esc.
uint32_t pad_keys(const PadReading& pad);
