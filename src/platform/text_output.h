// Text output service: text on an 80 x 60 grid of 8 x 8 cells, drawn into the
// framebuffer in the PC text font.
//
// Shared by every backend (text_output.cpp); called from the game's one
// thread.
#pragma once

#include <cstdint>

inline constexpr int32_t TEXT_COLUMNS = 80;  // text grid, counted from 1
inline constexpr int32_t TEXT_ROWS = 60;
inline constexpr int32_t TEXT_CELL_PIXELS = 8;
inline constexpr uint8_t TEXT_INK = 15;   // white
inline constexpr uint8_t TEXT_PAPER = 0;  // black

// Separators that may follow printed text.
inline constexpr int32_t TEXT_SEP_NONE = 0;        // cursor stays after the text
inline constexpr int32_t TEXT_SEP_NEXT_ZONE = 1;   // blanks up to column 14k + 1
inline constexpr int32_t TEXT_SEP_LINE_BREAK = 2;  // column 1 of the next row
inline constexpr int32_t TEXT_ZONE_WIDTH = 14;

// Cursor visibility argument of text_locate.
inline constexpr int32_t TEXT_CURSOR_UNCHANGED = -1;

// Moves the text cursor to (row, column), counted from 1; values outside the
// grid are brought to its nearest edge. TEXT_CURSOR_UNCHANGED leaves the
// cursor's visibility alone (no backend shows a cursor).
void text_locate(int32_t row, int32_t column, int32_t cursor_visibility);

// Prints value in decimal, a blank before a value >= 0 and a minus sign
// before a negative one, then the separator. Takes a nested screen lock.
void text_print_number(int32_t value, int32_t separator);

// Prints the bytes of the NUL-terminated text as characters of the PC text
// font, then the separator. Takes a nested screen lock.
void text_print_string(const char* text, int32_t separator);

// Backend side: puts the text cursor at row 1, column 1. Every backend's
// screen_open calls it.
void text_output_reset();
