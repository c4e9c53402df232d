// Clock service: a monotonic clock in seconds and sleeps.
//
// Every backend implements these; both are called from the game's one thread.
#pragma once

#include <cstdint>

inline constexpr int32_t SLEEP_PLAIN = 1;  // sleep_ms kind: never cut short by a key

// Seconds from a high-resolution monotonic counter. The origin is arbitrary
// (it is not the program start); only differences mean anything.
double clock_seconds();

// Sleeps ms milliseconds (0 or less returns at once). Kind SLEEP_PLAIN is the
// only kind: a key press never cuts it short.
void sleep_ms(int32_t ms, int32_t kind);

// Tells the backend that the loop's next sleep_ms is one of many until the
// clock passes `seconds`, and that nothing it reads changes before then but
// the player's input. A backend whose every wake-up costs (the browser's)
// may then sleep until that time or the next input, whichever comes first;
// the others sleep as asked. It holds for that one sleep.
void idle_until(double seconds);
