// Reading the game's window as a player sees it: the colour of a canvas
// cell and the status line, read back through the text font. Shared by the
// window tests of the Linux game and of the Windows game under Wine.
#pragma once

#include <charconv>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/shared/text_font.h"
#include "platform/shared/vga_palette.h"
#include "x_harness.h"

inline xh::Rgb colour(int32_t index) {
    const PaletteColour& c = VGA_PALETTE[static_cast<size_t>(index & 0xFF)];
    return xh::Rgb{c.r, c.g, c.b};
}

// The middle pixel of canvas cell (x, y) on the screen.
inline xh::Rgb cell_colour(const xh::Image& image, int32_t x, int32_t y) {
    return image.at(x * 8 + 4, y * 8 + 4);
}

// The status line as the screen shows it: the characters of text row 1,
// columns 1 to 38, read back through the text font.
struct StatusLine {
    int32_t x = 0;
    int32_t y = 0;
    int32_t direction = 0;
    std::string text;
    bool operator==(const StatusLine& other) const { return text == other.text; }
};

inline char read_char(const xh::Image& image, int32_t column) {
    for (int32_t code = FONT_FIRST; code <= FONT_LAST; ++code) {
        const Glyph& glyph = font_glyph(static_cast<uint8_t>(code));
        bool same = true;
        for (int32_t row = 0; row < 8 && same; ++row) {
            for (int32_t bit = 0; bit < 8 && same; ++bit) {
                const bool ink = (glyph[static_cast<size_t>(row)] & (0x80 >> bit)) != 0;
                same = image.at(column * 8 + bit, row) == colour(ink ? 15 : 0);
            }
        }
        if (same) {
            return static_cast<char>(code);
        }
    }
    return '?';
}

// A field of the status line: blanks, digits (a minus sign first for a
// negative value), blanks.
inline bool read_number(const std::string& field, int32_t& value) {
    const size_t first = field.find_first_not_of(' ');
    if (first == std::string::npos) {
        return false;
    }
    const size_t end = field.find(' ', first);
    const std::string digits = field.substr(first, end == std::string::npos ? end : end - first);
    const auto [rest, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return error == std::errc() && rest == digits.data() + digits.size();
}

// Reads a whole window or only its top rows; a window of another width is
// not the game's.
inline std::optional<StatusLine> read_status(const xh::Image& image) {
    if (image.width != 640 || image.height < 8) {
        return std::nullopt;
    }
    StatusLine status;
    for (int32_t column = 0; column < 38; ++column) {
        status.text += read_char(image, column);
    }
    // Fields start at columns 1, 15, 29 and 37.
    if (status.text.substr(28, 8) != "direc : ") {
        return std::nullopt;
    }
    if (!read_number(status.text.substr(0, 14), status.x) ||
        !read_number(status.text.substr(14, 14), status.y) ||
        !read_number(status.text.substr(36, 2), status.direction)) {
        return std::nullopt;
    }
    return status;
}

// The status line of the game's `window` once it shows something that holds
// `wanted`, from screenshots taken until `timeout_ms` have passed or `game`
// has ended (nothing then); the last one is left in `last_image`. With
// `rows` set only the top of the window is read, to see a new frame sooner.
template <typename Wanted>
std::optional<StatusLine> wait_status_in(xh::Session& session, Window window, xh::Child& game,
                                         xh::Image& last_image, Wanted wanted, int32_t timeout_ms,
                                         int32_t rows = 0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    do {
        last_image = xh::screenshot(session, window, rows);
        const std::optional<StatusLine> status = read_status(last_image);
        if (status && wanted(*status)) {
            return status;
        }
    } while (std::chrono::steady_clock::now() < deadline && xh::running(game));
    return std::nullopt;
}

// What wait_status_in waits for to see the status line settled: the same
// for a few frames.
inline auto status_settled() {
    return [before = std::optional<StatusLine>(),
            since = std::chrono::steady_clock::now()](const StatusLine& now) mutable {
        if (!before || !(*before == now)) {
            before = now;
            since = std::chrono::steady_clock::now();
            return false;
        }
        return std::chrono::steady_clock::now() - since > std::chrono::milliseconds(350);
    };
}
