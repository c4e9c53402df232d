// The window backend's program service: SDL's start, the hand-over between
// the main thread (the window loop) and the game's thread, the wait for a
// typed key and the end of the program.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/level_drop.h"
#include "platform/program.h"
#include "platform/sdl/display_lost.h"
#include "platform/sdl/sdl_hooks.h"
#include "platform/sdl/sdl_shared.h"
#include "platform/standard_output.h"

namespace sdl_backend {

namespace {

constexpr std::chrono::milliseconds REFRESH_PERIOD{10};
constexpr int32_t WAIT_KEY_STEP_MS = 50;

// Set before platform_run, read-only after.
void (*refresh_hook)() = nullptr;

// A title the game thread asked for goes on the window.
void take_new_title(Shared& s, Window& w) {
    {
        const std::lock_guard<std::mutex> guard(s.request_lock);
        if (!s.title_changed) {
            return;
        }
        s.title_changed = false;
        w.level_title.swap(s.new_title);
    }
    w.live_title = true;
    show_title(w);
}

// The 10 ms step: publish the events, sample the keys, show changed rows.
void refresh(Shared& s, Window& w) {
    if (refresh_hook != nullptr) {
        refresh_hook();
    }
    sample_pads(s, w);
    int32_t first = -1;
    int32_t last = -1;
    {
        const std::lock_guard<std::mutex> screen_guard(s.screen);
        publish_pending(s, w);
        keys_sample(s.keys);
        if (SHOW_ROWS) {
            take_rows(s, w, first, last);
        }
    }
    if (first >= 0) {
        upload_rows(w, first, last);
    }
    if (w.need_present) {
        present(w);
    }
    take_new_title(s, w);
    take_x11_drops(s, w);
    expire_title_message(w);
}

void check_end_request(Shared& s) {
    int32_t code = 0;
    {
        const std::lock_guard<std::mutex> guard(s.request_lock);
        if (!s.end_requested) {
            return;
        }
        code = s.end_code;
    }
    finish(code);
}

[[noreturn]] void window_loop(Shared& s, Window& w) {
    Clock::time_point next_refresh = Clock::now() + REFRESH_PERIOD;
    Clock::time_point signal_deadline{};
    for (;;) {
        const Clock::time_point now = Clock::now();
        if (now >= next_refresh) {
            refresh(s, w);
            next_refresh += REFRESH_PERIOD;
            if (next_refresh <= now) {
                // Held up for longer than a period: refresh on from now
                // rather than in a burst.
                next_refresh = now + REFRESH_PERIOD;
            }
        }
        // Sleep until the next refresh, or until an event or a request.
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next_refresh - Clock::now());
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, static_cast<int>(std::max<int64_t>(wait.count(), 0))) !=
            0) {
            translate_event(s, w, event);
            while (SDL_PollEvent(&event) != 0) {
                translate_event(s, w, event);
            }
        }
        check_end_signal(s, signal_deadline);
        check_end_request(s);
    }
}

// SDL falls back to drivers that draw into memory when no window system is
// reachable; a window there would run unseen.
bool window_system_present() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && std::strcmp(driver, "offscreen") != 0 &&
           std::strcmp(driver, "dummy") != 0;
}

// Until the game opens the screen there is no window to wait on: the main
// thread waits for the game's request instead.
[[noreturn]] void main_thread(Shared& s, Window& w) {
    {
        std::unique_lock<std::mutex> guard(s.request_lock);
        while (!s.request_changed.wait_for(guard, REFRESH_PERIOD,
                                           [&s] { return s.open_requested || s.end_requested; })) {
            if (pending_end_signal() != 0) {
                end_by_signal(pending_end_signal());
            }
        }
        if (s.end_requested) {
            const int32_t code = s.end_code;
            guard.unlock();
            finish(code);
        }
    }
    // Departure: without a window there is nothing to see and no key to end the game
    // with: say why and stop instead of running on unseen.
    if (!s.sdl_ready) {
        say_line(std::string("carblast: cannot open the window: ") + SDL_GetError());
        finish(1);
    }
    if (!window_system_present()) {
        say_line("carblast: cannot open the window: no display to show it on");
        finish(1);
    }
    if (!open_window(w)) {
        say_line(std::string("carblast: cannot open the window: ") + SDL_GetError());
        finish(1);
    }
    {
        const std::lock_guard<std::mutex> guard(s.request_lock);
        s.open_answered = true;
        s.open_result = 0;
    }
    // From here on the game plays: an end from outside waits for its run.
    s.window_shown = true;
    s.request_changed.notify_all();
    window_loop(s, w);
}

void wake_main_thread(const Shared& s) {
    if (!s.sdl_ready) {
        return;
    }
    SDL_Event event{};
    event.type = s.wake_event;
    SDL_PushEvent(&event);
}

}  // namespace

Shared& shared() {
    static Shared& s = *new Shared;
    return s;
}

Window& main_window() {
    static Window& w = *new Window;
    return w;
}

[[noreturn]] void finish(int32_t code) {
    Window& w = main_window();
    if (w.enlarged != nullptr) {
        SDL_DestroyTexture(w.enlarged);
    }
    if (w.texture != nullptr) {
        SDL_DestroyTexture(w.texture);
    }
    if (w.renderer != nullptr) {
        SDL_DestroyRenderer(w.renderer);
    }
    if (w.window != nullptr) {
        SDL_DestroyWindow(w.window);
    }
    // No SDL_Quit: it would unload the libraries SDL opened, for nothing,
    // as the process ends here and the window system lets go of everything
    // the connection held; the window itself is gone already. exit flushes
    // and closes every stream.
    if (pending_end_signal() != 0) {
        end_by_signal(pending_end_signal());
    }
    std::exit(code);
}

}  // namespace sdl_backend

using namespace sdl_backend;

// ---- program services ----

void wait_key(int32_t ms) {
    Shared& s = shared();
    int64_t waited = 0;
    for (;;) {
        const bool typed = with_screen(s, [&s] {
            const bool was = s.keys.typed;
            s.keys.typed = false;
            return was;
        });
        if (typed || (ms >= 0 && waited >= ms)) {
            return;
        }
        sleep_ms(WAIT_KEY_STEP_MS, SLEEP_PLAIN);
        waited += WAIT_KEY_STEP_MS;
    }
}

void end_program(int32_t code) {
    Shared& s = shared();
    s.game_ending = true;  // what the game keeps is kept: the display's loss may end it
    if (std::this_thread::get_id() == s.main_thread) {
        finish(code);
    }
    if (s.lock_depth > 0) {
        // The main thread needs the screen lock to get to the request.
        s.lock_depth = 0;
        s.screen.unlock();
    }
    {
        const std::lock_guard<std::mutex> guard(s.request_lock);
        s.end_requested = true;
        s.end_code = code;
    }
    s.request_changed.notify_all();
    wake_main_thread(s);
    // The main thread closes the window and ends the process; this thread
    // only waits for that.
    for (;;) {
        std::this_thread::sleep_for(std::chrono::hours(1));
    }
}

void platform_run(void (*game_entry)()) {
    find_data_beside_program();
    Shared& s = shared();
    s.main_thread = std::this_thread::get_id();
    // A held key repeats and the pointer moves far more often than the game
    // takes events (one a frame): waiting repeats and moves are folded so
    // that a Ctrl release is not kept waiting behind them.
    s.ring.coalesce = true;
    // SIGINT and SIGTERM keep their default and end the process; SDL would
    // turn them into a quit event, which this game ignores.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    catch_end_signals();
    set_display_lost_hook(before_display_lost_exit);
    watch_display();
    // Video and events only: no sound is ever played.
    s.sdl_ready = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
    if (s.sdl_ready) {
        s.wake_event = SDL_RegisterEvents(1);
        // Controllers plugged in now or later arrive as events; without
        // this subsystem the game is played with the keyboard alone.
        SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
    std::thread game([game_entry] {
        game_entry();
        end_program(0);
    });
    game.detach();
    main_thread(s, main_window());
}

void show_in_title(const char* name) {
    Shared& s = shared();
    const std::lock_guard<std::mutex> guard(s.request_lock);
    s.new_title = name != nullptr ? name : "";
    s.title_changed = true;
}

void sdl_set_refresh_hook(void (*hook)()) {
    refresh_hook = hook;
}
