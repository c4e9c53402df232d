// The web backend's own state and the steps its service files share. The
// browser runs everything on one thread: the game between its sleeps, the
// page's handlers while it sleeps; nothing here is ever touched by two at
// once.
#pragma once

#include <array>
#include <cstdint>

#include "platform/display.h"
#include "platform/shared/input_state.h"
#include "platform/shared/vga_palette.h"

inline constexpr const char* WEB_CANVAS = "#canvas";
// The refresh period: key and controller samples and the changed rows shown.
inline constexpr int32_t WEB_REFRESH_MS = 10;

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
    uint32_t pad_keys_held = 0;  // the controllers' keys (pad_keys) at the latest sample
    double idle_until = 0.0;     // idle_until's time for the next sleep, 0 when none
    bool open = false;
};

// The one state, made on first use.
Web& web_state();

// web_input.cpp: starts (on) or stops the page's key, focus and pointer
// handlers; called by screen_open and end_program.
void web_set_handlers(bool on);
// web_input.cpp: samples the controllers into the key states and events;
// called by web_refresh.
void web_sample_gamepads(Web& w);

// web_display.cpp: every 10 ms, as the game wakes from a sleep, what the
// window thread does in the window backend: samples keys and controllers
// and shows the rows that changed. Does nothing while the game holds the
// framebuffer.
void web_refresh();
// web_display.cpp: shows the rows changed since the last time at once.
void web_show_changed_rows(Web& w);
