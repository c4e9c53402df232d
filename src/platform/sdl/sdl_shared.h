// The window backend's private parts: the state its two threads share, the
// main thread's own state, and the procedures that its files (window,
// events, clock, program) call across. Nothing outside src/platform/sdl
// includes it.
//
// Two threads. The process's main thread owns SDL (as some window systems
// require) and runs the window loop: it turns window-system events into key
// states and queued events, and every 10 ms takes the screen lock, publishes
// them, samples the keys and copies the framebuffer rows that changed. The
// game runs on a thread of its own and reaches the main thread through the
// screen lock, the ring's lock and a request block (opening the window,
// ending the program). SDL_PushEvent, which is safe from any thread, wakes
// the window loop for a request.
#pragma once

#include <SDL.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "platform/display.h"
#include "platform/input.h"
#include "platform/level_drop.h"
#include "platform/sdl/picture_fit.h"
#include "platform/shared/input_state.h"
#include "platform/shared/vga_palette.h"

namespace sdl_backend {

using Clock = std::chrono::steady_clock;

// Window-system events gathered between two refreshes; more than this many
// are handed over early rather than lost.
constexpr int32_t PENDING_CAPACITY = 256;
// Controllers played with at once; any more are left alone.
constexpr size_t PAD_CAPACITY = 8;

// Everything the two threads share, each part under the lock named.
struct Shared {
    // The screen lock: the framebuffer, the rows marked changed, the keys.
    std::mutex screen;
    std::array<uint8_t, SCREEN_BYTES> framebuffer{};
    int32_t dirty_first = -1;  // -1: no row changed since the last refresh
    int32_t dirty_last = -1;
    KeyStates keys;
    // A level dropped onto the window, waiting for the game's thread to take
    // it between two frame-loop iterations.
    bool level_dropped = false;
    std::string dropped_level;
    std::string dropped_title;

    // The ring's own lock.
    std::mutex ring_lock;
    EventRing ring;

    // Requests from the game thread to the main thread.
    std::mutex request_lock;
    std::condition_variable request_changed;
    bool open_requested = false;
    bool open_answered = false;
    int32_t open_result = 0;
    bool end_requested = false;
    int32_t end_code = 0;
    // Ends from outside the game, lock-free so that a signal handler or the
    // display's loss may read them: the code the game is asked to end with
    // (-1: none), and whether the game's thread has called end_program.
    std::atomic<int32_t> outside_end{-1};
    std::atomic<bool> game_ending{false};
    std::atomic<bool> window_shown{false};  // the window loop has begun
    // A new level title from the game thread, taken at the next refresh.
    bool title_changed = false;
    std::string new_title;

    // Set on the main thread before the game thread starts, read-only after.
    bool sdl_ready = false;
    uint32_t wake_event = 0;
    std::thread::id main_thread;

    // The game thread's own: how deep its screen locks nest.
    int32_t lock_depth = 0;
};

// The main thread's own.
struct Window {
    SDL_Window* window = nullptr;
    // How drops are read (set_drop_reader); none: drops are not taken.
    DropReader read_drop = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    // The picture enlarged by a whole factor, for the linear reduction to
    // a size between factors; made when first needed, at that factor.
    SDL_Texture* enlarged = nullptr;
    int32_t enlarged_factor = 0;
    bool need_present = false;
    std::array<InputEvent, PENDING_CAPACITY> pending{};
    int32_t pending_count = 0;
    // The framebuffer as last shown, to tell rows that really changed from
    // rows that were only redrawn the same, and the same rows in 32 bits.
    std::array<uint8_t, SCREEN_BYTES> shown{};
    std::array<uint32_t, SCREEN_BYTES> pixels{};
    std::array<uint32_t, PALETTE_SIZE> colours{};
    // The controllers plugged in, and the keys they held together at the
    // latest sample (a mask over PAD_KEY_CODES).
    std::array<SDL_GameController*, PAD_CAPACITY> pads{};
    uint32_t pad_held = 0;
    // The title: the level played ("" for the level file) and, until
    // message_until, a refused drop's sentence in its place.
    std::string level_title;
    std::string title_message;
    Clock::time_point message_until{};
    // Whether the game has renamed the title while the window is open (a
    // watched run's frame and speed): such a title also shows as a caption
    // under the picture in full screen, where no title is seen. The
    // caption's text as drawn into its texture, one glyph per character.
    bool live_title = false;
    std::string caption_text;
    SDL_Texture* caption = nullptr;
};

// Both live until the process ends and are never destroyed: the game thread
// may still be parked in end_program while the process exits. (program)
Shared& shared();
Window& main_window();

// The game thread's view of the screen lock: taken unless already held.
template <typename Action>
auto with_screen(Shared& s, Action action) {
    if (s.lock_depth > 0) {
        return action();
    }
    const std::lock_guard<std::mutex> guard(s.screen);
    return action();
}

// ---- program (sdl_program.cpp), main thread ----

// Closes the window and ends the process with exit code `code`.
[[noreturn]] void finish(int32_t code);

// ---- window (sdl_window.cpp), main thread ----

// Opens the window with its renderer and picture, shown black. False when any
// of them cannot be made; SDL_GetError says why.
bool open_window(Window& w);
// Shows the picture, scaled to the window, on black.
void present(Window& w);
// Converts what changed in the framebuffer since the last refresh and
// uploads it. Called with the screen lock held for the comparison.
void take_rows(Shared& s, Window& w, int32_t& first, int32_t& last);
void upload_rows(Window& w, int32_t first, int32_t last);
void toggle_fullscreen(Window& w);
// Sets the title from w.level_title and w.title_message (see window_title.h).
void show_title(Window& w);
// A pointer position in window coordinates, as a framebuffer pixel.
FramebufferPoint pointer_point(const Window& w, int32_t x, int32_t y);
// Where the picture goes in an output of out_w x out_h pixels: fitted whole,
// or above the caption's band when the caption shows.
PictureRect picture_in_output(const Window& w, int32_t out_w, int32_t out_h);
// After the render device was lost: makes the picture anew and uploads every
// row; ends the program when it cannot.
void renew_picture(Window& w);

// Whether the refresh shows the picture: true in the game (show_rows.cpp),
// false in the idle baseline, which links show_rows_idle.cpp instead to
// measure what the refresh costs.
extern const bool SHOW_ROWS;

// ---- the full-screen caption (sdl_caption.cpp), main thread ----

// True in full screen once the title is live (Window::live_title).
bool shows_caption(const Window& w);
// Draws the title's words in the caption band, white on the black there;
// the picture is left as it is. Called by present after the picture.
void draw_caption(Window& w, const CaptionedPicture& layout);
// Lets go of the caption's texture (the render device was lost); the next
// draw makes it again.
void drop_caption(Window& w);

// ---- ends from outside the game (sdl_ending.cpp) ----

// Signals that ask the process to end are caught from platform_run on.
void catch_end_signals();
// The signal that asked the process to end; 0 while none has.
int pending_end_signal();
// Ends the process by that signal, as a shell expects, once what was
// printed is written.
[[noreturn]] void end_by_signal(int signal_number);
// Called by the window loop at every turn: a caught signal is handed to
// the game, and ends the process itself when the game has not ended by
// `deadline`, which it sets.
void check_end_signal(Shared& s, Clock::time_point& deadline);
// The display's loss is about to end the process: the game is asked to end
// and given a moment to keep its run (set_display_lost_hook).
void before_display_lost_exit();

// ---- events (sdl_events.cpp), main thread ----

// Hands the gathered events to the game's side. Called with the screen lock held.
void publish_pending(Shared& s, Window& w);
// Adds one event to those gathered for the game's side; a full batch is
// handed over first.
void queue_event(Shared& s, Window& w, const InputEvent& event);
// One window-system event into key states, queued events or window changes.
void translate_event(Shared& s, Window& w, const SDL_Event& event);
// Drops that arrived on X11, where the backend takes them instead of SDL
// (x11_drop.h), handed on as SDL's drop events are. Called at every refresh.
void take_x11_drops(Shared& s, Window& w);
// A refused drop's sentence leaves the title after a while. Called at every
// refresh.
void expire_title_message(Window& w);

// ---- controllers (sdl_pads.cpp), main thread ----

// Turns what the controllers hold into key events.
void sample_pads(Shared& s, Window& w);
// A controller plugged in (SDL's device index) is opened, one unplugged
// (its instance) closed; at most PAD_CAPACITY are open.
void pad_added(Window& w, int32_t device_index);
void pad_removed(Window& w, SDL_JoystickID id);

}  // namespace sdl_backend
