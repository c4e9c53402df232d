/*
 * Drives virtual SDL game controllers from text commands in a file. install_pad_driver stores the
 * file's path and passes on_refresh to sdl_set_refresh_hook. Each refresh reads whatever the file
 * has, splits out complete lines and hands each to perform, which acts on one of eight pad slots.
 * Every line is echoed to standard output, with " failed" added when perform returns false.
 */
#include "pad_driver.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <sstream>
#include <string>

#include "platform/sdl/sdl_hooks.h"

namespace {

// The driver's state, touched by the window's thread only.
struct Driver {
    std::string path;
    int fd = -1;
    // Bytes after the last newline wait here until a later read completes their line.
    std::string pending;
    std::array<SDL_Joystick*, 8> pads{};
};

Driver& driver() {
    static Driver d;
    return d;
}

void attach(SDL_Joystick*& pad) {
    if (pad != nullptr) {
        return;
    }
    // Does nothing if the slot already holds a pad; if attaching fails the slot stays null, so
    // perform reports the attach as failed.
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "carblast test pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index >= 0) {
        pad = SDL_JoystickOpen(index);
    }
}

void detach(SDL_Joystick*& pad) {
    if (pad == nullptr) {
        return;
    }
    const SDL_JoystickID id = SDL_JoystickInstanceID(pad);
    SDL_JoystickClose(pad);
    pad = nullptr;
    // Detaching needs the device index, found by matching the closed pad's instance ID.
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_JoystickGetDeviceInstanceID(i) == id) {
            SDL_JoystickDetachVirtual(i);
            return;
        }
    }
}

bool perform(const std::string& line) {
    std::istringstream words(line);
    std::string verb;
    size_t n = 0;
    // A line reads like "button 0 a 1": verb, slot, then name and value; a slot of 8 or more
    // fails.
    words >> verb >> n;
    if (!words || n >= driver().pads.size()) {
        return false;
    }
    SDL_Joystick*& pad = driver().pads[n];
    if (verb == "attach") {
        attach(pad);
        return pad != nullptr;
    }
    if (verb == "detach") {
        detach(pad);
        return true;
    }
    std::string name;
    int value = 0;
    words >> name >> value;
    if (!words || pad == nullptr) {
        return false;
    }
    if (verb == "button") {
        const SDL_GameControllerButton b = SDL_GameControllerGetButtonFromString(name.c_str());
        // Any nonzero value presses the button; zero releases it.
        return b != SDL_CONTROLLER_BUTTON_INVALID &&
               SDL_JoystickSetVirtualButton(pad, b, value != 0 ? 1 : 0) == 0;
    }
    if (verb == "axis") {
        const SDL_GameControllerAxis a = SDL_GameControllerGetAxisFromString(name.c_str());
        return a != SDL_CONTROLLER_AXIS_INVALID &&
               SDL_JoystickSetVirtualAxis(pad, a, static_cast<Sint16>(value)) == 0;
    }
    return false;
}

void on_refresh() {
    Driver& d = driver();
    if (d.fd < 0) {
        // While the file cannot be opened, each refresh tries again.
        d.fd = open(d.path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (d.fd < 0) {
            return;
        }
    }
    char buffer[512];
    ssize_t got = 0;
    while ((got = read(d.fd, buffer, sizeof buffer)) > 0) {
        d.pending.append(buffer, static_cast<size_t>(got));
    }
    size_t end = 0;
    while ((end = d.pending.find('\n')) != std::string::npos) {
        const std::string line = d.pending.substr(0, end);
        d.pending.erase(0, end + 1);
        std::printf("pad %s%s\n", line.c_str(), perform(line) ? "" : " failed");
        std::fflush(stdout);
    }
}

}  // namespace

void install_pad_driver(const char* command_file) {
    driver().path = command_file;
    sdl_set_refresh_hook(on_refresh);
}
