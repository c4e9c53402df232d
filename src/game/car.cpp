/*
 * Moves and turns the car each frame from the four arrow keys, then brings its fields back into
 * range. drive_car reads keys through frame_key_down and moves one step only when probe_clear
 * finds the whole edge on that side free; turns let direction reach 0 or 5. wrap_car, run later in
 * the frame, folds direction, anim_frame and position back, and direction_in_range gives the same
 * fold for direction within the frame.
 */
#include "game/car.h"

#include "data/direction.h"
#include "game/frame_input.h"
#include "platform/input.h"

int32_t direction_in_range(int32_t direction) {
    if (direction > DIR_SOUTH) {
        return DIR_WEST;
    }
    if (direction < DIR_WEST) {
        return DIR_SOUTH;
    }
    return direction;
}

int32_t opposite_direction(int32_t direction) {
    switch (direction) {
        case DIR_WEST:
            return DIR_EAST;
        case DIR_NORTH:
            return DIR_SOUTH;
        case DIR_EAST:
            return DIR_WEST;
        case DIR_SOUTH:
            return DIR_NORTH;
        default:
            // Anything outside 1..4, including a 0 or 5 left by a turn, has no opposite;
            // probe_clear then reports blocked for 0.
            return 0;
    }
}

bool probe_clear(const LevelMap& level, const Car& car, int32_t side) {
    int32_t floor = 0;
    // Counts clear cells along one edge; e.g. a car at (10, 4) probing north checks cells 10 to 14
    // of row 3.
    for (int32_t i = 0; i < CAR_SIZE; ++i) {
        int32_t px = 0;
        int32_t py = 0;
        switch (side) {
            case DIR_WEST:
                px = car.x - 1;
                py = car.y + i;
                break;
            case DIR_NORTH:
                px = car.x + i;
                py = car.y - 1;
                break;
            case DIR_EAST:
                px = car.x + CAR_SIZE;
                py = car.y + i;
                break;
            case DIR_SOUTH:
                px = car.x + i;
                py = car.y + CAR_SIZE;
                break;
            default:
                return false;
        }
        // Beyond the grid there is no cell to block the way.
        if (!cell_inside(px, py) || level_cell(level, px, py) == CELL_FLOOR) {
            ++floor;
        }
    }
    return floor == CAR_SIZE;
}

namespace {

void move_if_clear(Car& car, const LevelMap& level, int32_t side) {
    // Position changes only when every cell of the edge passed.
    if (probe_clear(level, car, side)) {
        car.x += direction_dx(side);
        car.y += direction_dy(side);
    }
}

}  // namespace

void drive_car(Car& car, const LevelMap& level) {
    // Up is tested before Left and Right, so forward motion uses the direction from before this
    // frame's turn.
    if (frame_key_down(KEY_UP) != 0) {
        ++car.anim_frame;
        move_if_clear(car, level, car.direction);
    }
    if (frame_key_down(KEY_LEFT) != 0) {
        --car.direction;  // wrapped by wrap_car, not here
    }
    if (frame_key_down(KEY_RIGHT) != 0) {
        ++car.direction;
    }
    if (frame_key_down(KEY_DOWN) != 0) {
        // Up and Down both advance anim_frame, so holding both adds 2, e.g. 1 to 3, which wrap_car
        // turns back to 1.
        ++car.anim_frame;
        // Departure: a turn in this frame may have left 0 or 5; backing up still goes
        // away from the front the car shows in this frame.
        move_if_clear(car, level, opposite_direction(direction_in_range(car.direction)));
    }
}

void wrap_car(Car& car) {
    // CAR_START has anim_frame 0, so the first wrap turns it into 2 when no drive key advanced it.
    if (car.anim_frame > 2) {
        car.anim_frame = 1;
    }
    if (car.anim_frame < 1) {
        car.anim_frame = 2;
    }
    if (car.direction > DIR_SOUTH) {
        car.direction = DIR_WEST;
    }
    if (car.direction < DIR_WEST) {
        car.direction = DIR_SOUTH;
    }
    // A car leaving through an east gap reaches x 76 and reappears at 0; one leaving west reaches
    // -1 and reappears at 75.
    if (car.x > CAR_X_MAX) {
        car.x = 0;
    }
    if (car.y > CAR_Y_MAX) {
        car.y = 0;
    }
    if (car.x < 0) {
        car.x = CAR_X_MAX;
    }
    if (car.y < 0) {
        car.y = CAR_Y_MAX;
    }
}
