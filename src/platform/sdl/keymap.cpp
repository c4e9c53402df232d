/*
 * Translates SDL keyboard input into PC terms. A scancode becomes a set-1 scan code through a
 * table built at compile time from PC_KEYS; scancodes the table does not list give 0. A keycode
 * plus modifiers becomes the character a US keyboard would type, or 0 for none.
 */
#include "platform/sdl/keymap.h"

#include <array>
#include <cstddef>
#include <string_view>

#include "platform/shared/pc_keys.h"

namespace {

constexpr std::array<uint8_t, SDL_NUM_SCANCODES> build_table() {
    std::array<uint8_t, SDL_NUM_SCANCODES> table{};
    // SDL's scancodes are the USB usages.
    for (const PcKey& key : PC_KEYS) {
        // Indexed by USB usage; if two entries share a usage, the later one wins.
        table[key.usb_usage] = key.set1;
    }
    return table;
}

constexpr std::array<uint8_t, SDL_NUM_SCANCODES> SET1_TABLE = build_table();

// What Shift turns the main block's other characters into on a US keyboard.
constexpr std::string_view UNSHIFTED = "`1234567890-=[]\\;',./";
constexpr std::string_view SHIFTED = "~!@#$%^&*()_+{}|:\"<>?";

}  // namespace

int32_t pc_scan_code(SDL_Scancode scancode) {
    const auto index = static_cast<int32_t>(scancode);
    // A scancode out of range gives 0, the same as an unlisted key.
    if (index < 0 || index >= SDL_NUM_SCANCODES) {
        return 0;
    }
    return SET1_TABLE[static_cast<size_t>(index)];
}

int32_t typed_char(SDL_Keycode key, uint16_t modifiers) {
    const bool shift = (modifiers & KMOD_SHIFT) != 0;
    const bool caps = (modifiers & KMOD_CAPS) != 0;
    const bool num = (modifiers & KMOD_NUM) != 0;
    switch (key) {
        case SDLK_ESCAPE:
            return CHAR_ESC;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return CHAR_ENTER;
        case SDLK_BACKSPACE:
            return 8;
        case SDLK_TAB:
            return 9;
        case SDLK_KP_DIVIDE:
            return '/';
        case SDLK_KP_MULTIPLY:
            return '*';
        case SDLK_KP_MINUS:
            return '-';
        case SDLK_KP_PLUS:
            return '+';
        case SDLK_KP_PERIOD:
            return num ? '.' : 0;
        case SDLK_KP_0:
            return num ? '0' : 0;
        default:
            break;
    }
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9) {
        // For example, SDLK_KP_4 gives '1' + 3 = '4' with Num Lock on, and 0 without it.
        return num ? '1' + (key - SDLK_KP_1) : 0;
    }
    if (key >= 'a' && key <= 'z') {
        // Shift and Caps Lock cancel out: 'q' with exactly one of them gives 'Q', with both or
        // neither 'q'.
        return shift != caps ? key - 'a' + 'A' : key;
    }
    // A key outside printable ASCII types nothing.
    if (key < ' ' || key > '~') {
        return 0;
    }
    if (shift) {
        // For example, Shift with '5' finds index 5 in UNSHIFTED and returns SHIFTED[5], '%'. A
        // key not in UNSHIFTED, such as space, is returned as it is.
        const size_t at = UNSHIFTED.find(static_cast<char>(key));
        if (at != std::string_view::npos) {
            return SHIFTED[at];
        }
    }
    return key;
}
