// The window backend's controllers: opened as they come and go, and what
// they hold turned into the keys it stands for.
#include "platform/sdl/sdl_shared.h"
#include "platform/shared/pad_map.h"

namespace sdl_backend {

namespace {

PadReading read_pad(SDL_GameController* pad) {
    const auto button = [pad](SDL_GameControllerButton b) {
        return SDL_GameControllerGetButton(pad, b) != 0;
    };
    PadReading r;
    r.dpad_up = button(SDL_CONTROLLER_BUTTON_DPAD_UP);
    r.dpad_down = button(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    r.dpad_left = button(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    r.dpad_right = button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    r.fire = button(SDL_CONTROLLER_BUTTON_A) || button(SDL_CONTROLLER_BUTTON_B) ||
             button(SDL_CONTROLLER_BUTTON_X) || button(SDL_CONTROLLER_BUTTON_Y) ||
             button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER) ||
             button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
    r.quit = button(SDL_CONTROLLER_BUTTON_START) || button(SDL_CONTROLLER_BUTTON_BACK);
    r.stick_x = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX);
    r.stick_y = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY);
    return r;
}

}  // namespace

void pad_added(Window& w, int32_t device_index) {
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device_index);
    for (SDL_GameController* pad : w.pads) {
        if (pad != nullptr && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)) == id) {
            return;  // already open
        }
    }
    for (SDL_GameController*& pad : w.pads) {
        if (pad == nullptr) {
            pad = SDL_GameControllerOpen(device_index);
            return;
        }
    }
}

void pad_removed(Window& w, SDL_JoystickID id) {
    for (SDL_GameController*& pad : w.pads) {
        if (pad != nullptr && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)) == id) {
            SDL_GameControllerClose(pad);
            pad = nullptr;
        }
    }
}

// Turns the controllers into key events, as if their keys were pressed and
// released on the keyboard. A key is held while any controller holds it, so
// one controller letting go releases nothing another still holds, and a
// controller unplugged lets go of everything it held. Without the focus
// nothing is read: the focus change has cleared every key, and whatever is
// still held when the focus comes back is pressed anew.
void sample_pads(Shared& s, Window& w) {
    uint32_t held = 0;
    if ((SDL_GetWindowFlags(w.window) & SDL_WINDOW_INPUT_FOCUS) != 0) {
        for (SDL_GameController* pad : w.pads) {
            if (pad != nullptr) {
                held |= pad_keys(read_pad(pad));
            }
        }
    } else {
        w.pad_held = 0;
    }
    const uint32_t changed = held ^ w.pad_held;
    w.pad_held = held;
    for (size_t i = 0; i < PAD_KEY_CODES.size(); ++i) {
        const uint32_t bit = 1U << i;
        if ((changed & bit) == 0) {
            continue;
        }
        const bool down = (held & bit) != 0;
        queue_event(s, w,
                    InputEvent{down ? EVENT_KEY_PRESSED : EVENT_KEY_RELEASED, PAD_KEY_CODES[i],
                               down ? PAD_KEY_CHARS[i] : 0, 0, 0});
    }
}

}  // namespace sdl_backend
