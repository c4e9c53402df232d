/*
 * Builds the window's title and cleans its text. decode reads one UTF-8 sequence at a time;
 * valid_utf8 and latin1_text both walk their input with it and step one byte past anything it
 * rejects. window_title joins the pieces with an em dash and passes the name or message through
 * valid_utf8, and latin1_text then narrows such a title for WM_NAME.
 */
#include "platform/sdl/window_title.h"

#include <cstdint>

namespace {

// Spaces around an em dash, U+2014, which latin1_text turns into " - ".
constexpr std::string_view DASH = " \u2014 ";
constexpr std::string_view REPLACEMENT = "\uFFFD";

// The code point of the valid sequence at text[k] and its length, or
// length 0 when no valid sequence starts there.
char32_t decode(std::string_view text, size_t k, size_t& length) {
    const auto byte = [&text](size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t lead = byte(k);
    length = 0;
    // ASCII is one byte; control characters among it are left to the callers.
    if (lead < 0x80) {
        length = 1;
        return lead;
    }
    size_t count = 0;
    char32_t point = 0;
    char32_t least = 0;
    // The lead byte's high bits give the length and its low bits the code point's first bits;
    // least is the smallest point that needs that many bytes. Leads 0x80–0xBF and 0xF8–0xFF start
    // no sequence.
    if ((lead & 0xE0) == 0xC0) {
        count = 2, point = lead & 0x1FU, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        count = 3, point = lead & 0x0FU, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        count = 4, point = lead & 0x07U, least = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut short by the end of the text.
    if (k + count > text.size()) {
        return 0;
    }
    for (size_t i = 1; i < count; ++i) {
        if ((byte(k + i) & 0xC0) != 0x80) {
            return 0;
        }
        point = point << 6 | (byte(k + i) & 0x3FU);
    }
    // C0 80 decodes to 0, below least 0x80, so it is an overlong form and is rejected; ED A0 80
    // gives 0xD800, a surrogate, and is rejected too.
    if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
        return 0;
    }
    length = count;
    return point;
}

}  // namespace

std::string valid_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t k = 0; k < text.size();) {
        size_t length = 0;
        const char32_t point = decode(text, k, length);
        // Only the lead byte is replaced and the next byte is tried on its own, so "E2 82" cut at
        // the end gives two U+FFFD.
        if (length == 0) {
            out += REPLACEMENT;
            ++k;
            continue;
        }
        // C0 controls, DEL and C1 controls (U+0080–U+009F) become a blank, so a tab or newline in
        // a name cannot break the title.
        if (point < 0x20 || point == 0x7F || (point >= 0x80 && point < 0xA0)) {
            out += ' ';
        } else {
            out.append(text.substr(k, length));
        }
        k += length;
    }
    return out;
}

std::string window_title(std::string_view level_name, std::string_view message) {
    std::string title = "carblast";
    title += DASH;
    // A message takes the place of both the level's name and "Esc quits".
    if (!message.empty()) {
        return title + valid_utf8(message);
    }
    if (!level_name.empty()) {
        title += valid_utf8(level_name);
        title += DASH;
    }
    return title + "Esc quits";
}

std::string latin1_text(std::string_view utf8) {
    std::string out;
    for (size_t k = 0; k < utf8.size();) {
        size_t length = 0;
        const char32_t point = decode(utf8, k, length);
        // Each stray byte gives one '?'.
        if (length == 0) {
            out += '?';
            ++k;
            continue;
        }
        k += length;
        // Latin-1 holds the first 256 code points, so such a point is its own byte: U+00E9,
        // written C3 A9, becomes 0xE9.
        if (point <= 0xFF) {
            out += static_cast<char>(static_cast<uint8_t>(point));
        } else if (point >= 0x2010 && point <= 0x2015) {
            out += '-';
        } else if (point == 0x2018 || point == 0x2019) {
            out += '\'';
        } else if (point == 0x201C || point == 0x201D) {
            out += '"';
        } else {
            out += '?';
        }
    }
    return out;
}
