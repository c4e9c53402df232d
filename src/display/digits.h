// The score's digits drawn into the canvas in the digit font.
#pragma once

#include <cstdint>

// Draws text with its first glyph's top-left corner at canvas cell (x, y),
// one glyph per character, side by side; characters other than 0..9 draw
// glyph 0.
void draw_digits(int32_t x, int32_t y, const char* text);
