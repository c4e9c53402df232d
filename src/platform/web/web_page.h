// What the web backend asks of the page, written in JavaScript in
// web_library.js (linked with --js-library). The page's Module holds what
// they read and write: picture (the canvas the game draws into), onRows,
// frames, shownFrame, onGameEnded, keyCodes.
#pragma once

#include <cstdint>

extern "C" {

// Puts rows first_row..first_row + row_count - 1 of the RGBA picture at rgba
// (width pixels a row) into the page's picture and tells the page (onRows).
void web_show_rows(const uint8_t* rgba, int32_t width, int32_t first_row, int32_t row_count);

// The page's picture is that of the latest finished frame.
void web_picture_current();

// Counts a finished frame where the page and its tests can read it.
void web_frame_done();

// Starts watching for controllers; before one has been used on the page the
// browser lists none, and nothing is polled.
void web_watch_gamepads();

// How many controller slots the browser lists (0 before one was seen).
int32_t web_gamepad_count();

// Controller slot index with the standard layout, read into out: D-pad up,
// down, left, right, fire (A, B, X, Y, the shoulder buttons), quit (Start,
// Back), as 0 or 1, then the left stick's x and y from -32767 to 32767.
// Returns 0 for an empty slot or another layout, whose buttons mean nothing
// fixed.
int32_t web_gamepad_read(int32_t index, int32_t* out);

// Tells the page the scan code of the key named name (KeyboardEvent.code),
// for its on-screen controls (Module.keyCodes).
void web_name_key(const char* name, int32_t scan_code);

// 1 while a button, link or field of the page has the focus.
int32_t web_focus_on_button();

// The game has ended with code: the page dims the picture and says so.
void web_game_ended(int32_t code);

// Returns to the browser for ms milliseconds (through Asyncify), or until
// web_wake is called, whichever comes first.
void web_sleep(int32_t ms);

// Ends a web_sleep in progress once the handler that calls this has
// returned; nothing when the game is not asleep.
void web_wake();
}
