// The PC set-1 scan code of every key that has one, by the key's place on
// the keyboard: one table for every backend that turns a system's key
// identities into the codes the game reads.
#pragma once

#include <cstdint>

// The characters that Esc and Enter type, for the keys' events.
inline constexpr int32_t CHAR_ESC = 27;
inline constexpr int32_t CHAR_ENTER = 13;

struct PcKey {
    const char* dom_code;  // KeyboardEvent.code in a browser, or nullptr for none
    uint16_t usb_usage;    // USB HID usage on the keyboard page (SDL's scancode numbers)
    uint8_t set1;          // the PC set-1 code, 1..127
};

// Keys that set 1 sends with an E0 prefix give the code without it, so the
// keypad's 8, 4, 6 and 2 share the arrows' codes, Enter shares the keypad's
// Enter and so on; the codes follow key positions, so they depend neither on
// the layout nor on NumLock.
// clang-format off
inline constexpr PcKey PC_KEYS[] = {
    {"Escape", 41, 1}, {"Digit1", 30, 2}, {"Digit2", 31, 3}, {"Digit3", 32, 4}, {"Digit4", 33, 5},
    {"Digit5", 34, 6}, {"Digit6", 35, 7}, {"Digit7", 36, 8}, {"Digit8", 37, 9},
    {"Digit9", 38, 10}, {"Digit0", 39, 11}, {"Minus", 45, 12}, {"Equal", 46, 13},
    {"Backspace", 42, 14}, {"Tab", 43, 15}, {"KeyQ", 20, 16}, {"KeyW", 26, 17}, {"KeyE", 8, 18},
    {"KeyR", 21, 19}, {"KeyT", 23, 20}, {"KeyY", 28, 21}, {"KeyU", 24, 22}, {"KeyI", 12, 23},
    {"KeyO", 18, 24}, {"KeyP", 19, 25}, {"BracketLeft", 47, 26}, {"BracketRight", 48, 27},
    {"Enter", 40, 28}, {"NumpadEnter", 88, 28}, {"ControlLeft", 224, 29},
    {"ControlRight", 228, 29}, {"KeyA", 4, 30}, {"KeyS", 22, 31}, {"KeyD", 7, 32},
    {"KeyF", 9, 33}, {"KeyG", 10, 34}, {"KeyH", 11, 35}, {"KeyJ", 13, 36}, {"KeyK", 14, 37},
    {"KeyL", 15, 38}, {"Semicolon", 51, 39}, {"Quote", 52, 40}, {"Backquote", 53, 41},
    {"ShiftLeft", 225, 42}, {"Backslash", 49, 43}, {nullptr, 50, 43}, {"KeyZ", 29, 44},
    {"KeyX", 27, 45}, {"KeyC", 6, 46}, {"KeyV", 25, 47}, {"KeyB", 5, 48}, {"KeyN", 17, 49},
    {"KeyM", 16, 50}, {"Comma", 54, 51}, {"Period", 55, 52}, {"Slash", 56, 53},
    {"NumpadDivide", 84, 53}, {"ShiftRight", 229, 54}, {"NumpadMultiply", 85, 55},
    {"PrintScreen", 70, 55}, {"AltLeft", 226, 56}, {"AltRight", 230, 56}, {"Space", 44, 57},
    {"CapsLock", 57, 58}, {"F1", 58, 59}, {"F2", 59, 60}, {"F3", 60, 61}, {"F4", 61, 62},
    {"F5", 62, 63}, {"F6", 63, 64}, {"F7", 64, 65}, {"F8", 65, 66}, {"F9", 66, 67},
    {"F10", 67, 68}, {"NumLock", 83, 69}, {"ScrollLock", 71, 70}, {"Numpad7", 95, 71},
    {"Home", 74, 71}, {"Numpad8", 96, 72}, {"ArrowUp", 82, 72}, {"Numpad9", 97, 73},
    {"PageUp", 75, 73}, {"NumpadSubtract", 86, 74}, {"Numpad4", 92, 75}, {"ArrowLeft", 80, 75},
    {"Numpad5", 93, 76}, {"Numpad6", 94, 77}, {"ArrowRight", 79, 77}, {"NumpadAdd", 87, 78},
    {"Numpad1", 89, 79}, {"End", 77, 79}, {"Numpad2", 90, 80}, {"ArrowDown", 81, 80},
    {"Numpad3", 91, 81}, {"PageDown", 78, 81}, {"Numpad0", 98, 82}, {"Insert", 73, 82},
    {"NumpadDecimal", 99, 83}, {"Delete", 76, 83}, {nullptr, 154, 84}, {"IntlBackslash", 100, 86},
    {"F11", 68, 87}, {"F12", 69, 88}, {"MetaLeft", 227, 91}, {"MetaRight", 231, 92},
    {"ContextMenu", 101, 93}, {"IntlRo", 135, 115}, {"IntlYen", 137, 125},
};
// clang-format on
