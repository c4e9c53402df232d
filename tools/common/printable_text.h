// How the tools show bytes of a user's file in their messages: printable
// ASCII as it is, every other byte (and the backslash, so that the form
// stays unambiguous) as \xNN. A NUL or an escape sequence can then neither
// cut a message short nor reach the terminal.
#pragma once

#include <string>
#include <string_view>

inline std::string printable_text(std::string_view bytes) {
    constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 32 && byte < 127 && byte != '\\') {
            out += c;
        } else {
            out += "\\x";
            out += HEX[byte >> 4];
            out += HEX[byte & 0x0F];
        }
    }
    return out;
}
