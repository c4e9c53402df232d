// Web backend: the display, input and clock services in a browser page.
//
// The browser runs everything on one thread. The game's blocking frame loop
// runs as written: every sleep goes through emscripten_sleep, which Asyncify
// turns into a return to the browser's event loop and a resumption later. While
// the game sleeps, the browser runs the key, pointer and touch handlers. They
// only record key states and queue events, so nothing re-enters the game.
// Every sleep lasts one 10 ms refresh period at least, and each wake-up first
// runs the refresh: it samples the keys and controllers and shows the
// framebuffer rows that changed, the work the window thread does in the
// window backend. The game always sleeps between frames, so the refresh keeps
// its pace with no timer of its own, and an idle page wakes 100 times a
// second, no more.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <array>
#include <cstdio>
#include <cstring>

#include "platform/changed_rows.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/input.h"
#include "platform/input_state.h"
#include "platform/level_drop.h"
#include "platform/pc_keys.h"
#include "platform/program.h"
#include "platform/text_output.h"
#include "platform/vga_palette.h"

// clang-format off

// Shows rows first_row..first_row + row_count - 1 of the RGBA picture: they
// go into the page's picture (640 x 480, the framebuffer's own size), and the
// page enlarges those rows onto the canvas it shows.
EM_JS(void, web_show_rows, (const uint8_t* rgba, int32_t width, int32_t first_row,
                            int32_t row_count), {
    var picture = Module['picture'];
    if (!picture) {
        return;
    }
    var bytes = new Uint8ClampedArray(HEAPU8.buffer, rgba + first_row * width * 4,
                                      row_count * width * 4);
    picture.getContext('2d').putImageData(new ImageData(bytes, width, row_count), 0, first_row);
    if (Module['onRows']) {
        Module['onRows'](first_row, row_count);
    }
    Module['shownPictures'] = (Module['shownPictures'] | 0) + 1;
});

// The page's picture is that of the latest finished frame, whether or not
// any row had to change for it.
EM_JS(void, web_picture_current, (), {
    Module['shownFrame'] = Module['frames'] | 0;
    if (Module['frames'] > 0 && !Module['firstFrameShownMs']) {
        Module['firstFrameShownMs'] = performance.now();
    }
});

// Browsers list a controller only once it has been used on the page, and say
// so with a gamepadconnected event; until then there is nothing to poll, and
// an idle page does not ask a hundred times a second.
EM_JS(void, web_watch_gamepads, (), {
    if (Module['gamepadSeen'] !== undefined) {
        return;
    }
    Module['gamepadSeen'] = false;
    window.addEventListener('gamepadconnected', function() { Module['gamepadSeen'] = true; });
    try {
        var pads = navigator.getGamepads ? navigator.getGamepads() : [];
        for (var p = 0; p < pads.length; ++p) {
            if (pads[p]) {
                Module['gamepadSeen'] = true;
            }
        }
    } catch (e) {
    }
});

// The controllers' buttons that the game hears, merged over every connected
// controller with the standard layout: bit 0 Up, 1 Down, 2 Left, 3 Right
// (the D-pad, or the left stick past a third of its travel; a diagonal gives
// two), 4 fire (A, B, X, Y, the shoulder buttons), 5 Esc (Start, Back).
EM_JS(int32_t, web_gamepad_bits, (), {
    if (!Module['gamepadSeen'] || !navigator.getGamepads) {
        return 0;
    }
    var pads;
    try {
        pads = navigator.getGamepads();
    } catch (e) {
        return 0;
    }
    var bits = 0;
    var held = function(pad, i) {
        var b = pad.buttons[i];
        return !!b && (b.pressed || b.value > 0.5);
    };
    var DEAD_ZONE = 1 / 3;
    for (var p = 0; p < pads.length; ++p) {
        var pad = pads[p];
        if (!pad || !pad.connected || pad.mapping !== 'standard') {
            continue;
        }
        var x = pad.axes.length > 0 ? pad.axes[0] : 0;
        var y = pad.axes.length > 1 ? pad.axes[1] : 0;
        if (held(pad, 12) || y < -DEAD_ZONE) bits |= 1;
        if (held(pad, 13) || y > DEAD_ZONE) bits |= 2;
        if (held(pad, 14) || x < -DEAD_ZONE) bits |= 4;
        if (held(pad, 15) || x > DEAD_ZONE) bits |= 8;
        if (held(pad, 0) || held(pad, 1) || held(pad, 2) || held(pad, 3) || held(pad, 4) ||
            held(pad, 5)) {
            bits |= 16;
        }
        if (held(pad, 8) || held(pad, 9)) bits |= 32;
    }
    return bits;
});

// Counts finished frames (outermost screen unlocks) where the page and its
// tests can read them.
EM_JS(void, web_frame_done, (), {
    Module['frames'] = (Module['frames'] | 0) + 1;
});

// The window is gone: the page dims the picture and says the game ended.
EM_JS(void, web_game_ended, (int32_t code), {
    if (Module['onGameEnded']) {
        Module['onGameEnded'](code);
    }
});

// clang-format on

namespace {

constexpr const char* CANVAS = "#canvas";
constexpr int32_t REFRESH_MS = 10;
constexpr int32_t KEY_SPACE = 57;

struct Web {
    std::array<uint8_t, SCREEN_BYTES> framebuffer{};
    std::array<uint8_t, static_cast<size_t>(SCREEN_BYTES) * 4> rgba{};  // what the canvas gets
    std::array<uint32_t, PALETTE_SIZE> rgba_of{};  // palette index -> R, G, B, 255 in memory order
    std::array<uint8_t, SCREEN_BYTES> shown{};     // the framebuffer as the page last got it
    bool shown_valid = false;                      // false until the page has a whole picture
    int32_t lock_depth = 0;
    int32_t dirty_first = -1;  // rows changed and not yet shown, -1 when none
    int32_t dirty_last = -1;
    KeyStates keys;
    EventRing ring;
    int32_t pad_bits = 0;  // the controllers' buttons as the latest sample left them
    bool open = false;
};

Web& state() {
    static Web web;
    return web;
}

// ---- keyboard ----

// 0 for a key that set 1 has no code for (media keys, browser keys...).
int32_t scan_code_of(const char* code) {
    for (const PcKey& key : PC_KEYS) {
        if (key.dom_code != nullptr && std::strcmp(key.dom_code, code) == 0) {
            return key.set1;
        }
    }
    return 0;
}

// The character a key types: printable ASCII as KeyboardEvent.key gives it,
// and the control characters of Esc, Enter, Backspace and Tab.
int32_t char_code_of(const EmscriptenKeyboardEvent& event) {
    const unsigned char first = static_cast<unsigned char>(event.key[0]);
    if (first >= 0x20 && first < 0x7F && event.key[1] == '\0') {
        return first;
    }
    struct ControlCharacter {
        const char* code;  // KeyboardEvent.code
        int32_t char_code;
    };
    constexpr ControlCharacter CONTROL_CHARACTERS[] = {
        {"Escape", 27}, {"Enter", 13}, {"NumpadEnter", 13}, {"Backspace", 8}, {"Tab", 9}};
    for (const ControlCharacter& control : CONTROL_CHARACTERS) {
        if (std::strcmp(control.code, event.code) == 0) {
            return control.char_code;
        }
    }
    return 0;
}

// The keys the game reads, and Space, lose their browser defaults: arrows and
// Space would scroll the page, Esc would leave full screen. Every other key
// keeps its default, so the browser's own shortcuts go on working.
bool game_key(int32_t scan_code) {
    return scan_code == KEY_ESC || scan_code == KEY_CTRL || scan_code == KEY_UP ||
           scan_code == KEY_LEFT || scan_code == KEY_RIGHT || scan_code == KEY_DOWN ||
           scan_code == KEY_SPACE;
}

EM_BOOL on_key(int event_type, const EmscriptenKeyboardEvent* event, void* /*user_data*/) {
    Web& w = state();
    const int32_t scan_code = scan_code_of(event->code);
    if (event_type == EMSCRIPTEN_EVENT_KEYDOWN) {
        keys_press(w.keys, w.ring, scan_code, char_code_of(*event), event->repeat != 0);
    } else {
        keys_release(w.keys, w.ring, scan_code);
    }
    return game_key(scan_code) ? EM_TRUE : EM_FALSE;
}

EM_BOOL on_focus(int event_type, const EmscriptenFocusEvent* /*event*/, void* /*user_data*/) {
    Web& w = state();
    keys_focus(w.keys, w.ring, event_type == EMSCRIPTEN_EVENT_FOCUS);
    // Losing the focus cleared every key state: a controller button still
    // held when the focus comes back is pressed anew by the next sample.
    w.pad_bits = 0;
    return EM_FALSE;
}

// ---- pointer ----

// A position on the canvas in framebuffer pixels, whatever its scale.
void pointer_position(const EmscriptenMouseEvent& event, int32_t& x, int32_t& y) {
    double css_width = 0.0;
    double css_height = 0.0;
    emscripten_get_element_css_size(CANVAS, &css_width, &css_height);
    x = 0;
    y = 0;
    if (css_width >= 1.0 && css_height >= 1.0) {
        const double fx = static_cast<double>(event.targetX) * SCREEN_W / css_width;
        const double fy = static_cast<double>(event.targetY) * SCREEN_H / css_height;
        // Clamped before converting: a pointer on the border may lie just outside.
        x = static_cast<int32_t>(fx < 0.0 ? 0.0 : (fx > SCREEN_W - 1 ? SCREEN_W - 1 : fx));
        y = static_cast<int32_t>(fy < 0.0 ? 0.0 : (fy > SCREEN_H - 1 ? SCREEN_H - 1 : fy));
    }
}

int32_t pointer_event_type(int event_type) {
    switch (event_type) {
        case EMSCRIPTEN_EVENT_MOUSEDOWN:
            return EVENT_BUTTON_PRESSED;
        case EMSCRIPTEN_EVENT_MOUSEUP:
            return EVENT_BUTTON_RELEASED;
        case EMSCRIPTEN_EVENT_DBLCLICK:
            return EVENT_DOUBLE_CLICK;
        case EMSCRIPTEN_EVENT_MOUSEENTER:
            return EVENT_POINTER_ENTERED;
        case EMSCRIPTEN_EVENT_MOUSELEAVE:
            return EVENT_POINTER_LEFT;
        default:
            return EVENT_POINTER_MOVED;
    }
}

EM_BOOL on_mouse(int event_type, const EmscriptenMouseEvent* event, void* /*user_data*/) {
    Web& w = state();
    InputEvent queued{pointer_event_type(event_type), 0, 0, 0, 0};
    pointer_position(*event, queued.x, queued.y);
    if (queued.type != EVENT_POINTER_MOVED && queued.type != EVENT_POINTER_ENTERED &&
        queued.type != EVENT_POINTER_LEFT) {
        // The browser counts buttons from 0 (left, middle, right).
        queued.scan_code = static_cast<int32_t>(event->button) + 1;
    }
    ring_post(w.ring, queued);
    return EM_FALSE;
}

EM_BOOL on_wheel(int /*event_type*/, const EmscriptenWheelEvent* event, void* /*user_data*/) {
    Web& w = state();
    InputEvent queued{EVENT_WHEEL, 0, 0, 0, 0};
    pointer_position(event->mouse, queued.x, queued.y);
    if (event->deltaY != 0.0) {
        // A negative delta scrolls up, away from the user: a positive step.
        queued.char_code = event->deltaY < 0.0 ? 1 : -1;
        ring_post(w.ring, queued);
    }
    if (event->deltaX != 0.0) {
        queued.type = EVENT_HWHEEL;
        queued.char_code = event->deltaX > 0.0 ? 1 : -1;
        ring_post(w.ring, queued);
    }
    return EM_FALSE;
}

// ---- controllers and on-screen controls ----

struct PadKey {
    int32_t bit;  // in web_gamepad_bits
    int32_t scan_code;
    int32_t char_code;
};

constexpr PadKey PAD_KEYS[] = {
    {1, KEY_UP, 0},    {2, KEY_DOWN, 0},  {4, KEY_LEFT, 0},
    {8, KEY_RIGHT, 0}, {16, KEY_CTRL, 0}, {32, KEY_ESC, 27},
};

// A controller button that went down or up since the last sample counts as
// that key going down or up: the same states, events and typed-key flag.
// A controller that is unplugged drops out of the merged bits, so whatever it
// held is released.
void sample_gamepads(Web& w) {
    const int32_t bits = w.keys.focused ? web_gamepad_bits() : 0;
    const int32_t changed = bits ^ w.pad_bits;
    for (const PadKey& key : PAD_KEYS) {
        if ((changed & key.bit) == 0) {
            continue;
        }
        if ((bits & key.bit) != 0) {
            keys_press(w.keys, w.ring, key.scan_code, key.char_code, false);
        } else {
            keys_release(w.keys, w.ring, key.scan_code);
        }
    }
    w.pad_bits = bits;
}

}  // namespace

// Called by the page's on-screen controls (the direction pad, Fire and Quit)
// from their touch handlers, between the game's steps: scan_code went down
// (down != 0) or up. Does nothing before the game opens its screen or after
// it ended. The page sends each edge once, however many fingers hold it.
extern "C" EMSCRIPTEN_KEEPALIVE void web_control(int32_t scan_code, int32_t down) {
    Web& w = state();
    if (!w.open || (scan_code != KEY_UP && scan_code != KEY_DOWN && scan_code != KEY_LEFT &&
                    scan_code != KEY_RIGHT && scan_code != KEY_CTRL && scan_code != KEY_ESC)) {
        return;
    }
    if (down != 0) {
        keys_press(w.keys, w.ring, scan_code, scan_code == KEY_ESC ? 27 : 0, false);
    } else {
        keys_release(w.keys, w.ring, scan_code);
    }
}

namespace {

// A page has no close button of its own: no close request is ever queued.
void set_handlers(bool on) {
    const char* window = EMSCRIPTEN_EVENT_TARGET_WINDOW;
    emscripten_set_keydown_callback(window, nullptr, EM_FALSE, on ? on_key : nullptr);
    emscripten_set_keyup_callback(window, nullptr, EM_FALSE, on ? on_key : nullptr);
    // Not captured: a blur of the canvas or the button inside the page must
    // not count as the window losing the focus.
    emscripten_set_focus_callback(window, nullptr, EM_FALSE, on ? on_focus : nullptr);
    emscripten_set_blur_callback(window, nullptr, EM_FALSE, on ? on_focus : nullptr);
    emscripten_set_mousemove_callback(CANVAS, nullptr, EM_FALSE, on ? on_mouse : nullptr);
    emscripten_set_mousedown_callback(CANVAS, nullptr, EM_FALSE, on ? on_mouse : nullptr);
    emscripten_set_mouseup_callback(CANVAS, nullptr, EM_FALSE, on ? on_mouse : nullptr);
    emscripten_set_dblclick_callback(CANVAS, nullptr, EM_FALSE, on ? on_mouse : nullptr);
    emscripten_set_mouseenter_callback(CANVAS, nullptr, EM_FALSE, on ? on_mouse : nullptr);
    emscripten_set_mouseleave_callback(CANVAS, nullptr, EM_FALSE, on ? on_mouse : nullptr);
    emscripten_set_wheel_callback(CANVAS, nullptr, EM_FALSE, on ? on_wheel : nullptr);
}

// ---- refresh ----

void show_rows(Web& w, int32_t first, int32_t count) {
    const auto begin = static_cast<size_t>(first) * SCREEN_W;
    const auto end = static_cast<size_t>(first + count) * SCREEN_W;
    for (size_t i = begin; i < end; ++i) {
        std::memcpy(&w.rgba[i * 4], &w.rgba_of[w.framebuffer[i]], 4);
    }
    std::memcpy(&w.shown[begin], &w.framebuffer[begin], end - begin);
    web_show_rows(w.rgba.data(), SCREEN_W, first, count);
}

// The game marks every row it drew, and it draws the whole picture each
// frame; only the rows that differ from what the page already has are
// converted and sent, in runs of neighbouring rows, and nothing at all when
// the picture stands still.
void show_changed_rows(Web& w) {
    int32_t run_first = -1;
    for (int32_t row = w.dirty_first; row <= w.dirty_last + 1; ++row) {
        const bool changed =
            row <= w.dirty_last &&
            (!w.shown_valid ||
             std::memcmp(&w.framebuffer[static_cast<size_t>(row) * SCREEN_W],
                         &w.shown[static_cast<size_t>(row) * SCREEN_W], SCREEN_W) != 0);
        if (changed && run_first < 0) {
            run_first = row;
        } else if (!changed && run_first >= 0) {
            show_rows(w, run_first, row - run_first);
            run_first = -1;
        }
    }
    if (w.dirty_first == 0 && w.dirty_last == SCREEN_H - 1) {
        w.shown_valid = true;
    }
    w.dirty_first = -1;
    w.dirty_last = -1;
    web_picture_current();
}

// Every 10 ms, as the game wakes from a sleep: what the window thread does.
void refresh() {
    Web& w = state();
    if (w.lock_depth != 0) {
        return;  // the game holds the framebuffer; the next refresh will do
    }
    // key_down reports only what a sample saw: a tap between two is never seen.
    sample_gamepads(w);
    keys_sample(w.keys);
    if (w.dirty_first >= 0) {
        show_changed_rows(w);
    }
}

void mark_rows(Web& w, int32_t first_row, int32_t last_row) {
    mark_changed_rows(w.dirty_first, w.dirty_last, first_row, last_row);
}

}  // namespace

// ---- display services ----

int32_t screen_open(int32_t /*width*/, int32_t /*height*/, int32_t /*bits_per_pixel*/,
                    int32_t /*pages*/, int32_t /*flags*/, int32_t /*refresh_rate*/) {
    Web& w = state();
    for (size_t i = 0; i < w.rgba_of.size(); ++i) {
        const PaletteColour& c = VGA_PALETTE[i];
        const std::array<uint8_t, 4> bytes{c.r, c.g, c.b, 255};
        std::memcpy(&w.rgba_of[i], bytes.data(), bytes.size());
    }
    w.framebuffer.fill(0);
    w.shown_valid = false;
    mark_rows(w, 0, SCREEN_H - 1);  // the black screen shows at the first refresh
    text_output_reset();
    if (!w.open) {
        // Key repeats and pointer moves must not bury a Ctrl release.
        w.ring.coalesce = true;
        set_handlers(true);
        web_watch_gamepads();
        w.open = true;
    }
    return 0;
}

uint8_t* screen_framebuffer() {
    return state().framebuffer.data();
}

void screen_lock() {
    ++state().lock_depth;
}

void screen_unlock(int32_t first_row, int32_t last_row) {
    Web& w = state();
    mark_rows(w, first_row, last_row);
    if (w.lock_depth > 0) {
        --w.lock_depth;
        if (w.lock_depth == 0) {
            web_frame_done();
        }
    }
}

// ---- level services ----

// The page has no title of its own to set and takes no drops: a level comes
// in the page's address (see the game page).
void set_level_title(const char* /*name*/) {}

bool take_dropped_level(std::string& /*bytes*/) {
    return false;
}

// ---- input and clock services ----

int32_t key_down(int32_t code) {
    return keys_down(state().keys, code);
}

int32_t poll_event(InputEvent& event) {
    return ring_take(state().ring, event) ? -1 : 0;
}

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
void sleep_ms(int32_t ms, int32_t /*kind*/) {
    if (ms > 0) {
        emscripten_sleep(static_cast<unsigned>(ms < REFRESH_MS ? REFRESH_MS : ms));
        if (state().open) {
            refresh();
        }
    }
}

void wait_key(int32_t ms) {
    Web& w = state();
    int32_t waited = 0;
    while (!w.keys.typed) {
        if (ms >= 0 && waited >= ms) {
            return;
        }
        emscripten_sleep(static_cast<unsigned>(REFRESH_MS));
        waited += REFRESH_MS;
        if (w.open) {
            refresh();
        }
    }
    w.keys.typed = false;
}

void end_program(int32_t code) {
    Web& w = state();
    if (w.open) {
        // The last picture, with the final score, stays on the page.
        if (w.lock_depth == 0 && w.dirty_first >= 0) {
            show_changed_rows(w);
        }
        set_handlers(false);
        w.open = false;
    }
    // A page cannot close itself: it dims the picture and offers to play again.
    web_game_ended(code);
    std::fflush(nullptr);
    // Stops the runtime for good: no handler or timer enters the game again.
    emscripten_force_exit(code);
}

void platform_run(void (*game_entry)()) {
    game_entry();
    end_program(0);
}
