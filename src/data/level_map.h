// The level: one program-wide grid of 80 x 60 signed 32-bit cells.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "data/number_list.h"

inline constexpr int32_t MAP_W = 80;
inline constexpr int32_t MAP_H = 60;
inline constexpr int32_t CELL_FLOOR = 1;  // the only value that is floor
inline constexpr std::size_t MAP_CELLS = std::size_t{MAP_W} * MAP_H;

// Cells are stored column by column: the 60 cells of column 0 first.
struct LevelMap {
    std::array<int32_t, MAP_CELLS> cells{};
};

// The program-wide records (this one, digit_font, canvas, score and their
// kin) are defined in their headers as constinit: zero or constant before
// any code runs, in every translation unit alike, which the compiler
// proves.
inline constinit LevelMap level_map{};

inline bool cell_inside(int32_t x, int32_t y) {
    return x >= 0 && x < MAP_W && y >= 0 && y < MAP_H;
}

// The cell (x, y); the caller keeps x in 0..79 and y in 0..59.
inline int32_t& level_cell(LevelMap& level, int32_t x, int32_t y) {
    return level.cells[static_cast<std::size_t>(x) * MAP_H + static_cast<std::size_t>(y)];
}
inline int32_t level_cell(const LevelMap& level, int32_t x, int32_t y) {
    return level.cells[static_cast<std::size_t>(x) * MAP_H + static_cast<std::size_t>(y)];
}

// Fills level_map from the level file at path: exactly 4800 reads, row by row
// (y outer, x inner). The grid is not cleared first; a missing or short file
// leaves 0 in the cells it does not reach. Returns what the reader met, which
// only start-up's messages look at.
NumberFileStatus load_level_map(const char* path);

// Fills level_map from the bytes of a level file (a level named on the
// command line, dropped onto the window, or kept in a recorded run) through
// the same reader, the same chunks and the same 4800 reads as
// load_level_map: the cells are exactly those that a level file holding
// these bytes would give. The bytes are read during the call only.
void load_level_map_bytes(std::string_view bytes);

// The level as a level file, the form load_level_map reads: 60 lines of 80
// comma-separated numbers, each line ended by LF. Used by the replay tool's
// --level-out and by the tests that write fixture levels.
std::string level_file_text(const LevelMap& level);

// The 4800 reads of load_level_map into level, from a reader opened by the
// caller; the reader stays open.
void read_level_map(LevelMap& level, NumberListReader& reader);
