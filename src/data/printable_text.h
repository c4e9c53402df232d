// The one rule by which the game and the tools show text that came from
// outside (a file's bytes, a file's name, a link, a dropped text): nothing
// in it can reach the terminal as a control, cut a message short or start a
// line of its own. Printable ASCII stays as it is; every other byte is
// written as \xNN. Names keep what reads as text to a person: printable
// UTF-8 (an accented letter, a symbol) and the backslash of a Windows path.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace printable_detail {

// The length of the well-formed UTF-8 sequence of a printable character at
// the start of bytes (U+00A0 and above, no surrogate); 0 when there is none.
inline size_t printable_utf8(std::string_view bytes) {
    const auto at = [&bytes](size_t k) { return static_cast<unsigned char>(bytes[k]); };
    const auto follows = [&](size_t k) { return k < bytes.size() && (at(k) & 0xC0U) == 0x80U; };
    const unsigned char lead = at(0);
    if (lead >= 0xC2 && lead <= 0xDF && follows(1)) {
        // C2 80..C2 9F are the C1 controls.
        return lead == 0xC2 && at(1) < 0xA0 ? 0 : 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF && follows(1) && follows(2)) {
        const bool overlong = lead == 0xE0 && at(1) < 0xA0;
        const bool surrogate = lead == 0xED && at(1) >= 0xA0;
        return overlong || surrogate ? 0 : 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4 && follows(1) && follows(2) && follows(3)) {
        const bool overlong = lead == 0xF0 && at(1) < 0x90;
        const bool too_high = lead == 0xF4 && at(1) >= 0x90;
        return overlong || too_high ? 0 : 4;
    }
    return 0;
}

inline void append_escaped(std::string& out, unsigned char byte) {
    constexpr char HEX[] = "0123456789ABCDEF";
    out += "\\x";
    out += HEX[byte >> 4];
    out += HEX[byte & 0x0F];
}

}  // namespace printable_detail

// A file's bytes as the tools quote them: only printable ASCII as it is,
// and the backslash escaped too, so that the form stays unambiguous.
inline std::string printable_text(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 32 && byte < 127 && byte != '\\') {
            out += c;
        } else {
            printable_detail::append_escaped(out, byte);
        }
    }
    return out;
}

// A name or a message as the game and the tools print it: controls (line
// breaks and escapes included) and bytes that are no UTF-8 as \xNN, the
// rest as it is.
inline std::string printable_name(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t k = 0;
    while (k < text.size()) {
        const auto byte = static_cast<unsigned char>(text[k]);
        if (byte >= 32 && byte < 127) {
            out += text[k];
            ++k;
            continue;
        }
        const size_t length = byte >= 0x80 ? printable_detail::printable_utf8(text.substr(k)) : 0;
        if (length > 0) {
            out.append(text.substr(k, length));
            k += length;
        } else {
            printable_detail::append_escaped(out, byte);
            ++k;
        }
    }
    return out;
}
