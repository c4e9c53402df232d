// Program service: how the program starts on a backend, the wait for a typed
// key and the end of the program.
//
// Every backend implements these. wait_key and end_program are called from
// the game's one thread; platform_run from main().
#pragma once

#include <cstdint>

inline constexpr int32_t WAIT_FOREVER = -1;

// Whether this system's install has manual pages (carblast(6),
// carblast-check(1), carblast-replay(1)) for --help to point at; on Windows
// README.txt beside the programs tells instead.
#ifdef _WIN32
inline constexpr bool MANUAL_PAGES = false;
#else
inline constexpr bool MANUAL_PAGES = true;
#endif

// Runs the game's entry procedure `game_entry` as the backend needs it: the
// window backend keeps the process's main thread for the window system and
// runs the game on a thread of its own; the other backends call it directly.
// Called once, by main(); does not return (the game ends through end_program).
[[noreturn]] void platform_run(void (*game_entry)());

// Waits until the typed-key flag is set, testing at once and then every
// 50 ms, and clears it. WAIT_FOREVER (-1) waits without a time limit; ms >= 0
// gives up after about that many milliseconds. The flag is set by every
// typed character (Esc included), every arrow or other special key and every
// close request; not by Ctrl, Shift or Alt alone.
void wait_key(int32_t ms);

// Closes the screen (the window is gone when this returns to the system) and
// every open file, and ends the process with exit code `code`.
[[noreturn]] void end_program(int32_t code);

// Asked by the game's thread between two frames: true when the program must
// end for a reason outside the game (the display went away, or the system
// asked the process to end: SIGTERM, SIGHUP, SIGINT), with the exit code it
// then ends with in `code` (1 for the display; for a signal the process
// ends by that signal). The game keeps what it keeps at its end and calls
// end_program at once; the backend waits about two seconds for that, then
// ends the process itself. Backends without a window never ask it.
bool outside_end_requested(int32_t& code);
