// Reading the canvas back in tests: the byte at a cell, and how many cells
// are not 0.
#pragma once

#include <cstddef>
#include <cstdint>

#include "display/canvas.h"

inline uint8_t canvas_at(int32_t x, int32_t y) {
    return canvas.pixels[static_cast<std::size_t>(y * MAP_W + x)];
}

inline int32_t nonzero_cells() {
    int32_t n = 0;
    for (const uint8_t p : canvas.pixels) {
        n += p != 0 ? 1 : 0;
    }
    return n;
}
