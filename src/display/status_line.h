// The line of text at the top left of the screen: the car's column, row and
// direction.
#pragma once

#include <cstdint>

// The canvas cells the status line always covers, whatever it says: text
// columns 1 to 38 of row 1, so cells (0, 0) to (37, 0) of the level never show.
inline constexpr int32_t STATUS_LINE_CELLS = 38;

// Prints " x", " y", "direc : " and " direction" on text row 1 in the zones
// at columns 1, 15, 29 and 37, then a line break. Called with the screen
// locked, after present_canvas.
void print_status_line(int32_t x, int32_t y, int32_t direction);
