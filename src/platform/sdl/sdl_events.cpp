// The window backend's input service: window-system events turned into key
// states and queued events (the controllers' in sdl_pads.cpp).
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

#include "platform/input.h"
#include "platform/level_drop.h"
#include "platform/sdl/keymap.h"
#include "platform/sdl/sdl_shared.h"
#include "platform/sdl/window_title.h"
#include "platform/sdl/x11_drop.h"
#include "platform/shared/input_state.h"

namespace sdl_backend {

void queue_event(Shared& s, Window& w, const InputEvent& event) {
    if (w.pending_count == PENDING_CAPACITY) {
        const std::lock_guard<std::mutex> screen_guard(s.screen);
        publish_pending(s, w);
    }
    w.pending[static_cast<size_t>(w.pending_count)] = event;
    ++w.pending_count;
}

namespace {

void queue_pointer_move(Shared& s, Window& w, int32_t x, int32_t y) {
    const FramebufferPoint p = pointer_point(w, x, y);
    // The ring folds a move into a move that waits as its newest event.
    queue_event(s, w, InputEvent{EVENT_POINTER_MOVED, 0, 0, p.x, p.y});
}

void handle_key(Shared& s, Window& w, const SDL_KeyboardEvent& key) {
    const int32_t code = pc_scan_code(key.keysym.scancode);
    if (key.type == SDL_KEYUP) {
        queue_event(s, w, InputEvent{EVENT_KEY_RELEASED, code, 0, 0, 0});
        return;
    }
    const int32_t type = key.repeat != 0 ? EVENT_KEY_REPEATED : EVENT_KEY_PRESSED;
    queue_event(s, w, InputEvent{type, code, typed_char(key.keysym.sym, key.keysym.mod), 0, 0});
    const bool enter = key.keysym.sym == SDLK_RETURN || key.keysym.sym == SDLK_KP_ENTER;
    if (key.repeat == 0 &&
        (key.keysym.sym == SDLK_F11 || (enter && (key.keysym.mod & KMOD_ALT) != 0))) {
        // The toggle keys reach the game as well, like any other key.
        toggle_fullscreen(w);
    }
}

// The event a window event is to the game, one that carries nothing else;
// 0 for those the game does not see.
int32_t game_event_of(uint8_t window_event) {
    switch (window_event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            return EVENT_FOCUS_GAINED;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            return EVENT_FOCUS_LOST;
        case SDL_WINDOWEVENT_ENTER:
            return EVENT_POINTER_ENTERED;
        case SDL_WINDOWEVENT_LEAVE:
            return EVENT_POINTER_LEFT;
        case SDL_WINDOWEVENT_CLOSE:
            // The close button ends nothing: it is one more queued event.
            return EVENT_CLOSE_REQUESTED;
        default:
            return 0;
    }
}

constexpr std::chrono::seconds TITLE_MESSAGE_TIME{5};

// A sentence in the title in place of the level's name, for a few seconds.
void show_title_message(Window& w, const std::string& sentence) {
    w.title_message = sentence;
    w.message_until = Clock::now() + TITLE_MESSAGE_TIME;
    show_title(w);
}

void handle_window_event(Shared& s, Window& w, const SDL_WindowEvent& window) {
    const int32_t type = game_event_of(window.event);
    if (type == EVENT_CLOSE_REQUESTED) {
        // A player who closes the window and sees nothing happen is told
        // what does end the game.
        show_title_message(w, CLOSE_SENTENCE);
    }
    if (type != 0) {
        queue_event(s, w, InputEvent{type, 0, 0, 0, 0});
        return;
    }
    switch (window.event) {
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            w.need_present = true;
            break;
        default:
            break;
    }
}

void handle_mouse_button(Shared& s, Window& w, const SDL_MouseButtonEvent& button) {
    const FramebufferPoint p = pointer_point(w, button.x, button.y);
    const bool down = button.type == SDL_MOUSEBUTTONDOWN;
    queue_event(s, w,
                InputEvent{down ? EVENT_BUTTON_PRESSED : EVENT_BUTTON_RELEASED, button.button, 0,
                           p.x, p.y});
    if (down && button.clicks == 2) {
        queue_event(s, w, InputEvent{EVENT_DOUBLE_CLICK, button.button, 0, p.x, p.y});
    }
}

void handle_wheel(Shared& s, Window& w, const SDL_MouseWheelEvent& wheel) {
    const FramebufferPoint p = pointer_point(w, wheel.mouseX, wheel.mouseY);
    const int32_t flip = wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
    if (wheel.y != 0) {
        queue_event(s, w, InputEvent{EVENT_WHEEL, 0, flip * wheel.y, p.x, p.y});
    }
    if (wheel.x != 0) {
        queue_event(s, w, InputEvent{EVENT_HWHEEL, 0, flip * wheel.x, p.x, p.y});
    }
}

// A file (is_file) or a text dropped onto the window. A level is handed to
// the game's thread, which starts over with it between two frames; anything
// else changes nothing in the game, and its sentence shows in the title and
// on stderr.
void refuse_drop(Window& w, const std::string& sentence) {
    std::fprintf(stderr, "carblast: %s\n", sentence.c_str());
    show_title_message(w, sentence);
}

void handle_drop(Shared& s, Window& w, std::string_view dropped, bool is_file) {
    std::string bytes;
    std::string title;
    std::string sentence;
    if (w.read_drop == nullptr) {
        return;
    }
    if (!w.read_drop(dropped, is_file, bytes, title, sentence)) {
        refuse_drop(w, sentence);
        return;
    }
    {
        const std::lock_guard<std::mutex> screen_guard(s.screen);
        s.dropped_level = std::move(bytes);
        s.dropped_title = title;
        s.level_dropped = true;
    }
    // What was gathered for the old game goes with it; controller buttons
    // still held are pressed anew at the next sample.
    w.pending_count = 0;
    w.pad_held = 0;
    w.level_title = std::move(title);
    w.title_message.clear();
    show_title(w);
}

}  // namespace

void take_x11_drops(Shared& s, Window& w) {
    DropItem item;
    while (x11_next_drop(item)) {
        if (w.read_drop == nullptr) {
            continue;  // drops are not taken
        }
        if (item.kind == DropKind::REFUSED) {
            refuse_drop(w, item.value);
            continue;
        }
        if (item.entries > 1) {
            std::fprintf(stderr, "carblast: %zu files or links were dropped; the first is read\n",
                         item.entries);
        }
        handle_drop(s, w, item.value, item.kind == DropKind::LOCAL_FILE);
    }
}

void expire_title_message(Window& w) {
    if (!w.title_message.empty() && Clock::now() >= w.message_until) {
        w.title_message.clear();
        show_title(w);
    }
}

// Hands the gathered events to the game's side: key states, the typed-key
// flag and the ring. Called with the screen lock held.
void publish_pending(Shared& s, Window& w) {
    const std::lock_guard<std::mutex> ring_guard(s.ring_lock);
    for (int32_t i = 0; i < w.pending_count; ++i) {
        const InputEvent& e = w.pending[static_cast<size_t>(i)];
        switch (e.type) {
            case EVENT_KEY_PRESSED:
            case EVENT_KEY_REPEATED:
                keys_press(s.keys, s.ring, e.scan_code, e.char_code, e.type == EVENT_KEY_REPEATED);
                break;
            case EVENT_KEY_RELEASED:
                keys_release(s.keys, s.ring, e.scan_code);
                break;
            case EVENT_FOCUS_GAINED:
            case EVENT_FOCUS_LOST:
                keys_focus(s.keys, s.ring, e.type == EVENT_FOCUS_GAINED);
                break;
            case EVENT_CLOSE_REQUESTED:
                keys_close_request(s.keys, s.ring);
                break;
            default:
                ring_post(s.ring, e);
                break;
        }
    }
    w.pending_count = 0;
}

void translate_event(Shared& s, Window& w, const SDL_Event& event) {
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            handle_key(s, w, event.key);
            break;
        case SDL_MOUSEMOTION:
            queue_pointer_move(s, w, event.motion.x, event.motion.y);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            handle_mouse_button(s, w, event.button);
            break;
        case SDL_MOUSEWHEEL:
            handle_wheel(s, w, event.wheel);
            break;
        case SDL_WINDOWEVENT:
            handle_window_event(s, w, event.window);
            break;
        case SDL_CONTROLLERDEVICEADDED:
            pad_added(w, event.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            pad_removed(w, event.cdevice.which);
            break;
        case SDL_RENDER_TARGETS_RESET:
            upload_rows(w, 0, SCREEN_H - 1);
            break;
        case SDL_DROPFILE:
        case SDL_DROPTEXT:
            if (event.drop.file != nullptr) {
                handle_drop(s, w, event.drop.file, event.type == SDL_DROPFILE);
            }
            SDL_free(event.drop.file);
            break;
        case SDL_RENDER_DEVICE_RESET:
            renew_picture(w);
            break;
        default:
            // SDL_QUIT among them: only Esc, through the game, ends the program.
            break;
    }
}

}  // namespace sdl_backend

using namespace sdl_backend;

// ---- input services ----

int32_t key_down(int32_t code) {
    Shared& s = shared();
    return with_screen(s, [&s, code] { return keys_down(s.keys, code); });
}

int32_t poll_event(InputEvent& event) {
    Shared& s = shared();
    const std::lock_guard<std::mutex> guard(s.ring_lock);
    return ring_take(s.ring, event) ? -1 : 0;
}
