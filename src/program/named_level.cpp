#include "program/named_level.h"

#include <utility>

#include "data/link_codec.h"
#include "data/printable_text.h"
#include "platform/files.h"

namespace {

// The file's own name, which the window's title shows.
std::string base_name(std::string_view path) {
    while (path.size() > 1 && PATH_SEPARATORS.find(path.back()) != std::string_view::npos) {
        path.remove_suffix(1);
    }
    const size_t slash = path.find_last_of(PATH_SEPARATORS);
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool looks_like_link(std::string_view text) {
    return holds_link_key(text, LEVEL_LINK_KEY);
}

bool decode_link(std::string_view text, NamedLevel& level, std::string& sentence) {
    const LinkStatus status = link_decode(level_link_payload(text), level.bytes);
    if (status != LINK_OK) {
        sentence = level_link_message(status);
        return false;
    }
    level.title = SHARED_LEVEL_TITLE;
    return true;
}

}  // namespace

bool level_from_file(const char* path, NamedLevel& level, std::string& sentence) {
    level = NamedLevel{};
    sentence.clear();
    std::string reason;
    switch (read_regular_file(path, NAMED_LEVEL_MAX_BYTES, level.bytes, reason)) {
        case FILE_READ_OK:
            level.title = base_name(path);
            return true;
        case FILE_READ_MISSING:
            sentence = std::string(path) + ": no such file";
            return false;
        case FILE_READ_NOT_REGULAR:
            sentence = std::string(path) + ": " + reason + ", so it holds no level";
            return false;
        case FILE_READ_TOO_LARGE:
            sentence = std::string(path) + ": " + reason +
                       ", far more than any level (a level file is about 10 KiB)";
            return false;
        case FILE_READ_FAILED:
            break;
    }
    sentence = std::string(path) + ": cannot read it: " + reason;
    return false;
}

bool level_from_link_text(std::string_view text, NamedLevel& level, std::string& sentence) {
    level = NamedLevel{};
    sentence.clear();
    const std::string_view payload = level_link_payload(text);
    if (!looks_like_link(text) && !is_base64url(payload)) {
        sentence = "This text holds no level link.";
        return false;
    }
    return decode_link(text, level, sentence);
}

bool level_from_argument(const char* argument, NamedLevel& level, std::string& sentence) {
    if (argument[0] == '\0') {
        level = NamedLevel{};
        sentence = "the LEVEL is empty: name a level file or give a level link";
        return false;
    }
    // A name too long for a file is no file: a link's payload may be far
    // longer than any file name.
    if (name_is_taken(argument)) {
        return level_from_file(argument, level, sentence);
    }
    level = NamedLevel{};
    sentence.clear();
    const std::string_view text = argument;
    if (looks_like_link(text)) {
        return decode_link(text, level, sentence);
    }
    if (is_base64url(text) && decode_link(text, level, sentence)) {
        return true;
    }
    sentence = std::string(argument) + ": no such file";
    if (is_base64url(text)) {
        sentence += ", and no level link either";
    }
    return false;
}

bool read_dropped_level(std::string_view dropped, bool is_file, std::string& bytes,
                        std::string& title, std::string& sentence) {
    NamedLevel level;
    const bool ok = is_file ? level_from_file(std::string(dropped).c_str(), level, sentence)
                            : level_from_link_text(dropped, level, sentence);
    // Both go to the title and to standard error as they are.
    bytes = std::move(level.bytes);
    title = printable_name(level.title);
    sentence = printable_name(sentence);
    return ok;
}
