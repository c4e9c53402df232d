// The off-screen canvas of 80 x 60 palette indices, the one rule through
// which everything is drawn into it, and its eightfold enlargement onto the
// screen.
#pragma once

#include <array>
#include <cstdint>

#include "data/level_map.h"

inline constexpr int32_t CELL_PIXELS = 8;  // screen pixels per cell edge
inline constexpr int32_t BLOCK_PATTERN_COUNT = 16;

// One byte per cell, row by row: row y holds x = 0..79, rows follow with no gap.
struct Canvas {
    std::array<uint8_t, MAP_CELLS> pixels{};
};

// The eight bytes of one screen row of a block, one word per colour 0..15.
struct BlockPatterns {
    std::array<uint64_t, BLOCK_PATTERN_COUNT> words{};
};

inline constinit Canvas canvas{};
inline constinit BlockPatterns block_patterns{};
inline constinit uint8_t* framebuffer =
    nullptr;  // from screen_framebuffer, stored once at start-up

void build_block_patterns();
// The canvas of a new run, every byte 0: clear_canvas by another name, kept
// apart so that start-up reads as the steps it takes.
void create_canvas();
void clear_canvas();

// The display part of start-up, in two halves because the game loads the
// level and the font between them. open_display opens the 640 x 480 screen
// and builds the block patterns; attach_canvas stores the framebuffer pointer
// and creates the canvas. start_display runs both, for the tests and the
// benchmark, which load nothing in between.
void open_display();
void attach_canvas();
void start_display();

// Writes the low 8 bits of colour at canvas (x, y) when the cell is inside the
// canvas and colour > 0; otherwise does nothing.
void plot_cell(int32_t x, int32_t y, int32_t colour);

// Plots every level_map cell with its value as colour.
void draw_level_map();

// Enlarges the whole canvas into the framebuffer, each cell a block of 8 x 8
// pixels, under a screen lock of its own.
void present_canvas();
