// The window backend's clock service: the system's monotonic clock and
// plain sleeps.
#include <chrono>
#include <thread>

#include "platform/clock.h"
#include "platform/sdl/sdl_shared.h"

using sdl_backend::Clock;

double clock_seconds() {
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

void sleep_ms(int32_t ms, int32_t /*kind*/) {
    if (ms > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
}

// The window thread samples the keys on its own: the game's sleeps stay as
// asked.
void idle_until(double /*seconds*/) {}
