// The PC set-1 scan code of every key that has one, by the key's place on
// the keyboard: one table for every backend that turns a system's key
// identities into the codes the game reads.
#pragma once

#include <cstdint>

// The characters that Esc and Enter type, for the keys' events.
inline constexpr int32_t CHAR_ESC = 27;
inline constexpr int32_t CHAR_ENTER = 13;

struct PcKey {
    uint16_t usb_usage;    // USB HID usage on the keyboard page (SDL's scancode numbers)
    const char* dom_code;  // KeyboardEvent.code in a browser, or nullptr for none
    uint8_t set1;          // the PC set-1 code, 1..127
};

// Keys that set 1 sends with an E0 prefix give the code without it, so the
// keypad's 8, 4, 6 and 2 share the arrows' codes, Enter shares the keypad's
// Enter and so on; the codes follow key positions, so they depend neither on
// the layout nor on NumLock.
// clang-format off
inline constexpr PcKey PC_KEYS[] = {
    {41, "Escape", 1}, {30, "Digit1", 2}, {31, "Digit2", 3}, {32, "Digit3", 4}, {33, "Digit4", 5},
    {34, "Digit5", 6}, {35, "Digit6", 7}, {36, "Digit7", 8}, {37, "Digit8", 9},
    {38, "Digit9", 10}, {39, "Digit0", 11}, {45, "Minus", 12}, {46, "Equal", 13},
    {42, "Backspace", 14}, {43, "Tab", 15}, {20, "KeyQ", 16}, {26, "KeyW", 17}, {8, "KeyE", 18},
    {21, "KeyR", 19}, {23, "KeyT", 20}, {28, "KeyY", 21}, {24, "KeyU", 22}, {12, "KeyI", 23},
    {18, "KeyO", 24}, {19, "KeyP", 25}, {47, "BracketLeft", 26}, {48, "BracketRight", 27},
    {40, "Enter", 28}, {88, "NumpadEnter", 28}, {224, "ControlLeft", 29},
    {228, "ControlRight", 29}, {4, "KeyA", 30}, {22, "KeyS", 31}, {7, "KeyD", 32},
    {9, "KeyF", 33}, {10, "KeyG", 34}, {11, "KeyH", 35}, {13, "KeyJ", 36}, {14, "KeyK", 37},
    {15, "KeyL", 38}, {51, "Semicolon", 39}, {52, "Quote", 40}, {53, "Backquote", 41},
    {225, "ShiftLeft", 42}, {49, "Backslash", 43}, {50, nullptr, 43}, {29, "KeyZ", 44},
    {27, "KeyX", 45}, {6, "KeyC", 46}, {25, "KeyV", 47}, {5, "KeyB", 48}, {17, "KeyN", 49},
    {16, "KeyM", 50}, {54, "Comma", 51}, {55, "Period", 52}, {56, "Slash", 53},
    {84, "NumpadDivide", 53}, {229, "ShiftRight", 54}, {85, "NumpadMultiply", 55},
    {70, "PrintScreen", 55}, {226, "AltLeft", 56}, {230, "AltRight", 56}, {44, "Space", 57},
    {57, "CapsLock", 58}, {58, "F1", 59}, {59, "F2", 60}, {60, "F3", 61}, {61, "F4", 62},
    {62, "F5", 63}, {63, "F6", 64}, {64, "F7", 65}, {65, "F8", 66}, {66, "F9", 67},
    {67, "F10", 68}, {83, "NumLock", 69}, {71, "ScrollLock", 70}, {95, "Numpad7", 71},
    {74, "Home", 71}, {96, "Numpad8", 72}, {82, "ArrowUp", 72}, {97, "Numpad9", 73},
    {75, "PageUp", 73}, {86, "NumpadSubtract", 74}, {92, "Numpad4", 75}, {80, "ArrowLeft", 75},
    {93, "Numpad5", 76}, {94, "Numpad6", 77}, {79, "ArrowRight", 77}, {87, "NumpadAdd", 78},
    {89, "Numpad1", 79}, {77, "End", 79}, {90, "Numpad2", 80}, {81, "ArrowDown", 80},
    {91, "Numpad3", 81}, {78, "PageDown", 81}, {98, "Numpad0", 82}, {73, "Insert", 82},
    {99, "NumpadDecimal", 83}, {76, "Delete", 83}, {154, nullptr, 84}, {100, "IntlBackslash", 86},
    {68, "F11", 87}, {69, "F12", 88}, {227, "MetaLeft", 91}, {231, "MetaRight", 92},
    {101, "ContextMenu", 93}, {135, "IntlRo", 115}, {137, "IntlYen", 125},
};
// clang-format on
