// Display service: one 640 x 480 window of 8-bit palette indices and a
// nestable lock over its framebuffer.
//
// Every backend (sdl, headless, web) implements these; all are called from
// the game's one thread.
#pragma once

#include <cstdint>

inline constexpr int32_t SCREEN_W = 640;  // framebuffer row length, in bytes
inline constexpr int32_t SCREEN_H = 480;  // framebuffer rows
inline constexpr int32_t SCREEN_BYTES = SCREEN_W * SCREEN_H;

// Called once by start-up before any other screen operation. The game passes
// 640, 480, 8 and zeros for the rest, which ask for one page, a window and
// the default refresh. Clears the framebuffer to 0 and puts the text cursor
// at row 1, column 1. Returns 0 on success, -1 when no window could be made;
// the game ignores the result and the framebuffer exists either way.
int32_t screen_open(int32_t width, int32_t height, int32_t bits_per_pixel, int32_t pages,
                    int32_t flags, int32_t refresh_rate);

// Start of the framebuffer: SCREEN_H rows of SCREEN_W bytes, row Y at
// SCREEN_W * Y. Owned by the platform, valid until the program ends. Write it
// only between screen_lock and screen_unlock.
uint8_t* screen_framebuffer();

// Takes the framebuffer from the window's refresh (the first, outermost lock
// blocks until the refresh thread lets go); nested calls only count.
void screen_lock();

// Marks rows first_row..last_row as changed (-1 means row 0, or row 479 as
// the last) and drops one lock level. The outermost release hands the
// framebuffer back, and the window shows the changed rows at its next
// refresh, at most 10 ms later.
void screen_unlock(int32_t first_row, int32_t last_row);
