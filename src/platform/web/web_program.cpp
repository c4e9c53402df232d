// Web backend, program and clock: the game's sleeps (each a return to the
// browser through Asyncify), its end, and the clock.
//
// The browser runs everything on one thread. The game's blocking frame loop
// runs as written: every sleep goes through emscripten_sleep, which Asyncify
// turns into a return to the browser's event loop and a resumption later.
// While the game sleeps, the browser runs the key, pointer and touch
// handlers. They only record key states and queue events, so nothing
// re-enters the game. Every sleep lasts one 10 ms refresh period at least,
// and each wake-up first runs the refresh. The game always sleeps between
// frames, so the refresh keeps its pace with no timer of its own. Between
// frames (idle_until) the game sleeps until the next one is due or a key,
// focus or touch control changes, so an idle page wakes about twice a frame.
#include <emscripten.h>

#include <cstdio>
#include <string>

#include "platform/clock.h"
#include "platform/input.h"
#include "platform/level_drop.h"
#include "platform/program.h"
#include "platform/web/web_page.h"
#include "platform/web/web_state.h"

// ---- level services ----

// The page has no title of its own to set and takes no drops: a level comes
// in the page's address (see the game page).
void set_level_title(const char* /*name*/) {}
void show_in_title(const char* /*name*/) {}
void set_drop_reader(DropReader /*reader*/) {}

// The page ends the game itself; nothing outside it does.
bool outside_end_requested(int32_t& /*code*/) {
    return false;
}

bool take_dropped_level(std::string& /*bytes*/, std::string& /*title*/) {
    return false;
}

// ---- clock and program services ----

double clock_seconds() {
    return emscripten_get_now() / 1000.0;
}

// Departure: a sleep lasts at least one refresh period (10 ms), and ends
// with a refresh. The game sleeps 1 ms at a time between frames; in a page
// each sleep is a timer task (the browser makes it 4 ms at best), and those
// 250 wake-ups a second, beside a 10 ms refresh timer, were most of what an
// idle page cost. Nothing the game reads but the clock changes between two
// refreshes, and a frame that starts up to 10 ms late does not shift the
// next, whose planned time advances from its own.
//
// Departure: between frames (idle_until) a sleep lasts until the frame is due
// or until a key, the focus or a touch control changes (they call web_wake),
// not one refresh period: in between nothing the game reads can change, as
// the keys are sampled at the wake-up, and the 100 wake-ups a second were
// most of what an idle page cost (about 4 points of a core in Firefox). A
// controller changes with no event, so once one is seen the refresh keeps
// its 10 ms pace. The sleep ends a millisecond after the frame is due, as a
// timer may fire a little early on a coarse clock.
void sleep_ms(int32_t ms, int32_t /*kind*/) {
    Web& w = web_state();
    const double until = w.idle_until;
    w.idle_until = 0.0;
    if (ms <= 0) {
        return;
    }
    int32_t span = ms < WEB_REFRESH_MS ? WEB_REFRESH_MS : ms;
    const double to_due_ms = (until - clock_seconds()) * 1000.0 + 1.0;
    if (w.open && to_due_ms > span && web_gamepad_count() == 0) {
        span = static_cast<int32_t>(to_due_ms < 1000.0 ? to_due_ms + 0.999 : 1000.0);
    }
    web_sleep(span);
    if (w.open) {
        web_refresh();
    }
}

void idle_until(double seconds) {
    web_state().idle_until = seconds;
}

void wait_key(int32_t ms) {
    Web& w = web_state();
    int32_t waited = 0;
    while (!w.keys.typed) {
        if (ms >= 0 && waited >= ms) {
            return;
        }
        emscripten_sleep(static_cast<unsigned>(WEB_REFRESH_MS));
        waited += WEB_REFRESH_MS;
        if (w.open) {
            web_refresh();
        }
    }
    w.keys.typed = false;
}

void end_program(int32_t code) {
    Web& w = web_state();
    if (w.open) {
        // The last picture, with the final score, stays on the page.
        if (w.lock_depth == 0 && w.dirty_first >= 0) {
            web_show_changed_rows(w);
        }
        web_set_handlers(false);
        w.open = false;
    }
    // A page cannot close itself: it dims the picture and offers to play again.
    web_game_ended(code);
    // Whatever the game printed goes to the console; nothing is left to tell
    // if that fails.
    (void)std::fflush(nullptr);
    // Stops the runtime for good: no handler or timer enters the game again.
    emscripten_force_exit(code);
}

void platform_run(void (*game_entry)()) {
    game_entry();
    end_program(0);
}
