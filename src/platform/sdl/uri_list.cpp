/*
 * Reads a text/uri-list into one DropItem. read_uri_list walks the list line by line, trims each
 * line, skips blank and '#' lines, counts the rest and parses only the first. scheme_length finds
 * that URI's scheme. A file scheme goes to file_item, which checks the host and hands the path to
 * decoded to undo its escapes; any other scheme passes on as text. Every refusal carries one of
 * the three sentences below.
 */
#include "platform/sdl/uri_list.h"

#include <cstdint>
#include <optional>

namespace {

constexpr char NOTHING[] = "The dropped list names no file or link.";
constexpr char ELSEWHERE[] =
    "The dropped file is on another computer; only a file on this one can be played.";
constexpr char MALFORMED[] = "The dropped file's link is malformed, so it names no file.";

// ASCII-only lowering: bytes outside A–Z, those above 0x7F included, are left as they are.
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Compares byte by byte after lower, so "LocalHost" matches "localhost", but no non-ASCII letter
// is folded.
bool same_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

std::string_view trimmed(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
        line.remove_suffix(1);
    }
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
        line.remove_prefix(1);
    }
    return line;
}

// The scheme's length before its ':' (RFC 3986: a letter, then letters,
// digits, '+', '-' and '.'); 0 when the line has none.
size_t scheme_length(std::string_view uri) {
    for (size_t i = 0; i < uri.size(); ++i) {
        const char c = lower(uri[i]);
        const bool letter = c >= 'a' && c <= 'z';
        const bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        if (c == ':') {
            return i;
        }
        // The first character must be a letter, and later ones may also be digits, '+', '-' or
        // '.'; a '/' before any ':' means no scheme, so "/tmp/a" gives 0.
        if (!letter && (i == 0 || !other)) {
            return 0;
        }
    }
    return 0;
}

std::optional<uint8_t> hex_digit(char c) {
    if (c >= '0' && c <= '9') {
        return static_cast<uint8_t>(c - '0');
    }
    const char l = lower(c);
    if (l >= 'a' && l <= 'f') {
        return static_cast<uint8_t>(l - 'a' + 10);
    }
    return std::nullopt;
}

// The path with its %XX escapes undone; none for a '%' without two hex
// digits, or a NUL byte (written or escaped), which no file name holds.
std::optional<std::string> decoded(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    for (size_t i = 0; i < path.size(); ++i) {
        if (path[i] == '\0') {
            return std::nullopt;
        }
        if (path[i] != '%') {
            out += path[i];
            continue;
        }
        // Fewer than two characters after this '%', as in a path ending "a%2", cannot be an
        // escape.
        if (path.size() - i < 3) {
            return std::nullopt;
        }
        const std::optional<uint8_t> high = hex_digit(path[i + 1]);
        const std::optional<uint8_t> low = hex_digit(path[i + 2]);
        // "%00" would put a NUL into the name, so it is refused like a written NUL.
        if (!high || !low || (*high == 0 && *low == 0)) {
            return std::nullopt;
        }
        // "%2f" gives 0x2F ('/') and "%20" a blank; the loop then steps past the two digits.
        out += static_cast<char>((*high << 4) | *low);
        i += 2;
    }
    return out;
}

DropItem file_item(std::string_view rest, std::string_view hostname) {
    // rest follows "file:": "///path", "//host/path" or "/path".
    std::string_view path = rest;
    // "//localhost/tmp/a%20b" splits into host "localhost" and path "/tmp/a%20b", which decodes to
    // "/tmp/a b".
    if (rest.substr(0, 2) == "//") {
        const std::string_view authority_and_path = rest.substr(2);
        const size_t slash = authority_and_path.find('/');
        // "//host" with no slash after it has no path at all.
        if (slash == std::string_view::npos) {
            return {DropKind::REFUSED, MALFORMED, 0};
        }
        const std::string_view host = authority_and_path.substr(0, slash);
        if (!host.empty() && !same_ignoring_case(host, "localhost") &&
            !same_ignoring_case(host, hostname)) {
            return {DropKind::REFUSED, ELSEWHERE, 0};
        }
        path = authority_and_path.substr(slash);
    }
    // Also reached for "file:a", which is neither form and names no absolute path.
    if (path.empty() || path.front() != '/') {
        return {DropKind::REFUSED, MALFORMED, 0};
    }
    std::optional<std::string> local = decoded(path);
    if (!local) {
        return {DropKind::REFUSED, MALFORMED, 0};
    }
    return {DropKind::LOCAL_FILE, std::move(*local), 0};
}

}  // namespace

DropItem read_uri_list(std::string_view list, std::string_view hostname) {
    // What a list that is empty or holds only comments returns, with entries 0.
    DropItem first{DropKind::REFUSED, NOTHING, 0};
    size_t entries = 0;
    while (!list.empty()) {
        const size_t end = list.find('\n');
        const std::string_view line = trimmed(list.substr(0, end));
        // The last line may lack its '\n'; npos then takes the rest and ends the loop.
        list.remove_prefix(end == std::string_view::npos ? list.size() : end + 1);
        if (line.empty() || line.front() == '#') {
            continue;
        }
        ++entries;
        // Later URIs are counted in entries but never parsed.
        if (entries > 1) {
            continue;
        }
        const size_t scheme = scheme_length(line);
        // For example, a bare "/tmp/a.lvl" with no scheme.
        if (scheme == 0) {
            first = {DropKind::REFUSED, MALFORMED, 0};
        } else if (same_ignoring_case(line.substr(0, scheme), "file")) {
            first = file_item(line.substr(scheme + 1), hostname);
        } else {
            // A URI of another scheme is handed on whole, escapes kept, for the drop reader to
            // judge.
            first = {DropKind::TEXT, std::string(line), 0};
        }
    }
    // Set after the loop, so it counts every URI line, those after the first included.
    first.entries = entries;
    return first;
}
