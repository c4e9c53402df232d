#include "program/named_level.h"

#include <utility>

#include "data/content_kind.h"
#include "data/link_codec.h"
#include "data/printable_text.h"
#include "platform/files.h"
#include "program/run_source.h"

namespace {

constexpr const char* LEVEL_SIZE_NOTE = "far more than any level (a level file is about 10 KiB)";

// The file's own name, which the window's title shows.
std::string base_name(std::string_view path) {
    while (path.size() > 1 && PATH_SEPARATORS.find(path.back()) != std::string_view::npos) {
        path.remove_suffix(1);
    }
    const size_t slash = path.find_last_of(PATH_SEPARATORS);
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// A run, from its file's text or its link, to be watched under `title`.
bool take_run(std::string_view text, const std::string& where, const char* title, NamedLevel& level,
              std::string& sentence) {
    if (!read_run_source_text(text, where, level.run, sentence)) {
        level = NamedLevel{};
        return false;
    }
    level.is_run = true;
    // Written in its one form: the very bytes of a run file that holds it.
    level.bytes = run_file_text(level.run.level, level.run.letters, level.run.end);
    level.title = title;
    return true;
}

// What a link held: a level, or a run (a bare payload may be either).
bool take_unpacked(std::string bytes, NamedLevel& level, std::string& sentence) {
    const Content content = judge_content(bytes);
    if (content.kind == CONTENT_RUN) {
        return take_run(bytes, "the run link", RUN_LINK_TITLE, level, sentence);
    }
    if (content_refused(content)) {
        sentence = content_refusal("the level link", content);
        return false;
    }
    level.bytes = std::move(bytes);
    level.title = SHARED_LEVEL_TITLE;
    return true;
}

bool decode_level_link(std::string_view text, NamedLevel& level, std::string& sentence) {
    std::string bytes;
    const LinkStatus status = link_decode(level_link_payload(text), bytes);
    if (status != LINK_OK) {
        sentence = level_link_message(status);
        return false;
    }
    return take_unpacked(std::move(bytes), level, sentence);
}

// A file's bytes, by what they hold: played, watched or refused. Links in
// a file (a link saved from a chat) are taken as links, under the file's name.
bool take_file_bytes(std::string bytes, const char* path, NamedLevel& level,
                     std::string& sentence) {
    const Content content = judge_content(bytes);
    if (content_refused(content)) {
        sentence = content_refusal(path, content);
        return false;
    }
    std::string title = base_name(path);
    switch (content.kind) {
        case CONTENT_RUN:
        case CONTENT_RUN_LINK:
            if (!take_run(bytes, path, "", level, sentence)) {
                return false;
            }
            break;
        case CONTENT_LEVEL_LINK:
            if (!decode_level_link(bytes, level, sentence)) {
                return false;
            }
            break;
        default:
            if (bytes.size() > NAMED_LEVEL_MAX_BYTES) {
                sentence = std::string(path) + ": larger than 1 MiB, " + LEVEL_SIZE_NOTE;
                return false;
            }
            level.bytes = std::move(bytes);
            break;
    }
    level.title = std::move(title);
    return true;
}

}  // namespace

bool level_from_file(const char* path, NamedLevel& level, std::string& sentence) {
    level = NamedLevel{};
    sentence.clear();
    std::string bytes;
    std::string reason;
    switch (read_regular_file(path, RUN_MAX_FILE_BYTES, bytes, reason)) {
        case FILE_READ_OK:
            if (take_file_bytes(std::move(bytes), path, level, sentence)) {
                return true;
            }
            level = NamedLevel{};
            return false;
        case FILE_READ_MISSING:
            sentence = std::string(path) + ": no such file";
            return false;
        case FILE_READ_NOT_REGULAR:
            sentence = std::string(path) + ": " + reason + ", so it holds no level";
            return false;
        case FILE_READ_TOO_LARGE:
            sentence = std::string(path) + ": " + reason + ", " + LEVEL_SIZE_NOTE + " or run";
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
    bool ok = false;
    switch (judge_content(text).kind) {
        case CONTENT_RUN:  // a run's own text, dragged from an editor
            ok = take_run(text, "the dropped text", "a dropped run", level, sentence);
            break;
        case CONTENT_RUN_LINK:
            ok = take_run(text, "the run link", RUN_LINK_TITLE, level, sentence);
            break;
        case CONTENT_LEVEL_LINK:
            ok = decode_level_link(text, level, sentence);
            break;
        default:
            if (!is_base64url(level_link_payload(text))) {
                sentence = "This text holds no level link.";
                return false;
            }
            ok = decode_level_link(text, level, sentence);
            break;
    }
    if (!ok) {
        level = NamedLevel{};
    }
    return ok;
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
    const ContentKind kind = judge_content(text).kind;
    if (kind == CONTENT_RUN_LINK || kind == CONTENT_LEVEL_LINK) {
        return level_from_link_text(text, level, sentence);
    }
    if (is_base64url(text) && decode_level_link(text, level, sentence)) {
        return true;
    }
    level = NamedLevel{};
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
