// The text side of links, which needs no zlib and so builds for the browser
// too: the alphabet, finding a key and a payload in a text.
#include "data/link_codec.h"

// The value of one base64url character, or 64 for any other byte.
uint32_t base64url_value(char c) {
    if (c >= 'A' && c <= 'Z') {
        return static_cast<uint32_t>(c - 'A');
    }
    if (c >= 'a' && c <= 'z') {
        return static_cast<uint32_t>(c - 'a' + 26);
    }
    if (c >= '0' && c <= '9') {
        return static_cast<uint32_t>(c - '0' + 52);
    }
    if (c == '-') {
        return 62;
    }
    if (c == '_') {
        return 63;
    }
    return 64;
}

bool holds_link_key(std::string_view text, std::string_view key) {
    return text.find(key) != std::string_view::npos ||
           (!key.empty() && text.substr(0, key.size() - 1) == key.substr(1));
}

bool is_base64url(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    for (const char c : text) {
        if (base64url_value(c) >= 64) {
            return false;
        }
    }
    return true;
}

std::string_view level_link_payload(std::string_view link) {
    return link_payload(link, LEVEL_LINK_KEY);
}

std::string_view link_payload(std::string_view link, std::string_view key) {
    const size_t at = link.find(key);
    if (at != std::string_view::npos) {
        link.remove_prefix(at + key.size());
    } else if (link.substr(0, key.size() - 1) == key.substr(1)) {
        link.remove_prefix(key.size() - 1);  // "level=..." without the '#'
    }
    constexpr std::string_view BLANKS = " \t\r\n";
    const size_t first = link.find_first_not_of(BLANKS);
    if (first == std::string_view::npos) {
        return {};
    }
    const size_t last = link.find_last_not_of(BLANKS);
    return link.substr(first, last - first + 1);
}
