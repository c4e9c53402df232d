// Sprites drawn into the canvas.
#pragma once

#include <cstdint>

#include "data/sprite_set.h"

// Plots frame `frame` of direction `direction` with its top-left corner at
// canvas cell (x0, y0), through plot_cell. Values 0 and less are transparent;
// cells beyond the canvas are dropped. Directions outside 1..4 and frames
// outside 1..2 draw nothing.
void draw_sprite(const SpriteSet& set, int32_t direction, int32_t frame, int32_t x0, int32_t y0);
