#include "display/sprites.h"

#include <algorithm>

#include "data/direction.h"
#include "display/canvas.h"

namespace {

size_t at(int32_t index) {
    return static_cast<size_t>(index);
}

}  // namespace

void draw_sprite(const SpriteSet& set, int32_t direction, int32_t frame, int32_t x0, int32_t y0) {
    if (direction < DIR_WEST || direction > DIR_SOUTH || frame < 1 || frame > SPRITE_MAX_FRAMES) {
        return;
    }
    // West and east show the file's lines as columns.
    const bool across = direction == DIR_WEST || direction == DIR_EAST;
    // The loader keeps the edges inside the record; a set filled by hand is held to it too.
    constexpr auto MAX_EDGE = static_cast<uint32_t>(SPRITE_MAX_EDGE);
    const auto width = static_cast<int32_t>(std::min(set.width, MAX_EDGE));
    const auto height = static_cast<int32_t>(std::min(set.height, MAX_EDGE));
    const int32_t columns = across ? height : width;
    const int32_t rows = across ? width : height;
    const auto& picture = set.cells[at(direction)][at(frame)];
    for (int32_t j = 0; j < rows; ++j) {
        const int64_t y = int64_t{y0} + j;
        for (int32_t i = 0; i < columns; ++i) {
            const int64_t x = int64_t{x0} + i;
            // A cell beyond the 32-bit coordinates is beyond the canvas too.
            if (x <= INT32_MAX && y <= INT32_MAX) {
                plot_cell(static_cast<int32_t>(x), static_cast<int32_t>(y), picture[at(i)][at(j)]);
            }
        }
    }
}
