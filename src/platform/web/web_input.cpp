// Web backend, input: the page's keys, focus, pointer and wheel, the
// controllers, and the on-screen controls, all turned into the same key
// states and events (input_state.h) that the game reads through input.h.
//
// The input path, for anyone adding to it: every key press and release
// reaches keys_press / keys_release here, from on_key (the keyboard),
// web_sample_gamepads (controllers, at each refresh) or web_control (the
// page's touch controls, web/touch.mjs); pointer events go to ring_post from
// on_mouse and on_wheel. Nothing else feeds the game. (Runs are recorded
// above the backend, from what each frame reads: game/frame_input.h.)
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstring>

#include "platform/input.h"
#include "platform/shared/pad_map.h"
#include "platform/shared/pc_keys.h"
#include "platform/web/web_page.h"
#include "platform/web/web_state.h"

namespace {

constexpr int32_t KEY_SPACE = 57;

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
    constexpr ControlCharacter CONTROL_CHARACTERS[] = {{"Escape", CHAR_ESC},
                                                       {"Enter", CHAR_ENTER},
                                                       {"NumpadEnter", CHAR_ENTER},
                                                       {"Backspace", 8},
                                                       {"Tab", 9}};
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
    Web& w = web_state();
    const int32_t scan_code = scan_code_of(event->code);
    if (event_type == EMSCRIPTEN_EVENT_KEYDOWN) {
        keys_press(w.keys, w.ring, scan_code, char_code_of(*event), event->repeat != 0);
    } else {
        keys_release(w.keys, w.ring, scan_code);
    }
    web_wake();
    // Space on a focused button presses the button, as Enter does.
    if (scan_code == KEY_SPACE && web_focus_on_button()) {
        return EM_FALSE;
    }
    return game_key(scan_code) ? EM_TRUE : EM_FALSE;
}

EM_BOOL on_focus(int event_type, const EmscriptenFocusEvent* /*event*/, void* /*user_data*/) {
    Web& w = web_state();
    keys_focus(w.keys, w.ring, event_type == EMSCRIPTEN_EVENT_FOCUS);
    // Losing the focus cleared every key state: a controller button still
    // held when the focus comes back is pressed anew by the next sample.
    w.pad_keys_held = 0;
    web_wake();
    return EM_FALSE;
}

// ---- pointer ----

// A position on the canvas in framebuffer pixels, whatever its scale.
void pointer_position(const EmscriptenMouseEvent& event, int32_t& x, int32_t& y) {
    double css_width = 0.0;
    double css_height = 0.0;
    emscripten_get_element_css_size(WEB_CANVAS, &css_width, &css_height);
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
    Web& w = web_state();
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
    Web& w = web_state();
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

}  // namespace

// A controller key that went down or up since the last sample counts as that
// key going down or up: the same states, events and typed-key flag. The
// controllers' keys are merged; one that is unplugged drops out, so whatever
// it held is released. Keys come from pad_keys, the window backend's mapping.
void web_sample_gamepads(Web& w) {
    uint32_t held = 0;
    if (w.keys.focused) {
        const int32_t count = web_gamepad_count();
        for (int32_t index = 0; index < count; ++index) {
            std::array<int32_t, 8> v{};
            if (web_gamepad_read(index, v.data()) != 0) {
                PadReading pad;
                pad.dpad_up = v[0] != 0;
                pad.dpad_down = v[1] != 0;
                pad.dpad_left = v[2] != 0;
                pad.dpad_right = v[3] != 0;
                pad.fire = v[4] != 0;
                pad.quit = v[5] != 0;
                pad.stick_x = v[6];
                pad.stick_y = v[7];
                held |= pad_keys(pad);
            }
        }
    }
    const uint32_t changed = held ^ w.pad_keys_held;
    for (uint32_t i = 0; i < PAD_KEY_CODES.size(); ++i) {
        if ((changed & (1U << i)) == 0) {
            continue;
        }
        if ((held & (1U << i)) != 0) {
            keys_press(w.keys, w.ring, PAD_KEY_CODES[i], PAD_KEY_CHARS[i], false);
        } else {
            keys_release(w.keys, w.ring, PAD_KEY_CODES[i]);
        }
    }
    w.pad_keys_held = held;
}

// Called by the page's on-screen controls (the direction pad, Fire and Quit,
// web/touch.mjs) from their touch handlers, between the game's steps: the
// key with scan_code went down (down != 0) or up; the page finds the codes
// by the keys' names in Module.keyCodes (name_control_keys). Only the keys the controls have count.
// Does nothing before the game opens its screen or after it ended. The page sends each edge once,
// however many fingers hold it.
extern "C" EMSCRIPTEN_KEEPALIVE void web_control(int32_t scan_code, int32_t down) {
    Web& w = web_state();
    if (!w.open || (scan_code != KEY_UP && scan_code != KEY_DOWN && scan_code != KEY_LEFT &&
                    scan_code != KEY_RIGHT && scan_code != KEY_CTRL && scan_code != KEY_ESC)) {
        return;
    }
    if (down != 0) {
        keys_press(w.keys, w.ring, scan_code, scan_code == KEY_ESC ? CHAR_ESC : 0, false);
    } else {
        keys_release(w.keys, w.ring, scan_code);
    }
    web_wake();
}

namespace {

// Tells the page the scan codes of the keys its on-screen controls press,
// by their KeyboardEvent.code names, from pc_keys.h: its one home.
void name_control_keys() {
    for (const char* name :
         {"ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight", "ControlLeft", "Escape"}) {
        web_name_key(name, scan_code_of(name));
    }
}

// A page has no close button of its own: no close request is ever queued.
}  // namespace

void web_set_handlers(bool on) {
    if (on) {
        name_control_keys();
    }
    const char* window = EMSCRIPTEN_EVENT_TARGET_WINDOW;
    emscripten_set_keydown_callback(window, nullptr, EM_FALSE, on ? on_key : nullptr);
    emscripten_set_keyup_callback(window, nullptr, EM_FALSE, on ? on_key : nullptr);
    // Not captured: a blur of the canvas or the button inside the page must
    // not count as the window losing the focus.
    emscripten_set_focus_callback(window, nullptr, EM_FALSE, on ? on_focus : nullptr);
    emscripten_set_blur_callback(window, nullptr, EM_FALSE, on ? on_focus : nullptr);
    emscripten_set_mousemove_callback(WEB_CANVAS, nullptr, EM_FALSE, on ? on_mouse : nullptr);
    emscripten_set_mousedown_callback(WEB_CANVAS, nullptr, EM_FALSE, on ? on_mouse : nullptr);
    emscripten_set_mouseup_callback(WEB_CANVAS, nullptr, EM_FALSE, on ? on_mouse : nullptr);
    emscripten_set_dblclick_callback(WEB_CANVAS, nullptr, EM_FALSE, on ? on_mouse : nullptr);
    emscripten_set_mouseenter_callback(WEB_CANVAS, nullptr, EM_FALSE, on ? on_mouse : nullptr);
    emscripten_set_mouseleave_callback(WEB_CANVAS, nullptr, EM_FALSE, on ? on_mouse : nullptr);
    emscripten_set_wheel_callback(WEB_CANVAS, nullptr, EM_FALSE, on ? on_wheel : nullptr);
}

// ---- input services ----

int32_t key_down(int32_t code) {
    return keys_down(web_state().keys, code);
}

int32_t poll_event(InputEvent& event) {
    return ring_take(web_state().ring, event) ? -1 : 0;
}
