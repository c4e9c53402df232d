/*
 * Checks the level manifest line by line and builds the list of levels, refusing the whole file at
 * its first fault with a sentence that names the file and line. read_level_collection splits the
 * bytes into LF-ended lines, skips blanks and comments, and hands every other line to add_level.
 * add_level splits the line at TABs, checks each field with field_fault, and refuses repeated
 * names and titles through taken_by. load_level_collection reads the manifest below the working
 * folder; level_from_collection then finds a level by its short name and reads its file. shown
 * bounds and cleans every field quoted in a sentence.
 */
#include "program/level_collection.h"

#include <algorithm>
#include <utility>

#include "platform/files.h"

namespace {

bool is_lower(char c) {
    return c >= 'a' && c <= 'z';
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_control(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}

// The number of characters in `text` when it is valid UTF-8 (no overlong
// form, no surrogate, nothing past U+10FFFF), else -1: what a browser's
// strict decoder takes, so that the pages refuse the same lines.
int64_t utf8_characters(std::string_view text) {
    // count goes up once per character, ASCII bytes that take the continue included, because the
    // increment sits in the loop header.
    int64_t count = 0;
    for (size_t k = 0; k < text.size(); ++count) {
        const auto lead = static_cast<unsigned char>(text[k]);
        size_t more = 0;
        uint32_t low = 0x80;  // the next byte's range: 0x80 to `high`
        uint32_t high = 0xBF;
        if (lead < 0x80) {
            ++k;
            continue;
        }
        // Leads 0xC0 and 0xC1 could only start overlong two-byte forms and fall to the refusal
        // below, as do stray continuation bytes and 0xF5 and up.
        if (lead >= 0xC2 && lead <= 0xDF) {
            more = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            more = 2;
            // Only the first continuation byte's range is narrowed: after 0xE0 it starts at 0xA0
            // (no overlong form), after 0xED it ends at 0x9F (no surrogate), after 0xF0 it starts
            // at 0x90, and after 0xF4 it ends at 0x8F (nothing past U+10FFFF).
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            more = 3;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return -1;
        }
        // The bytes left after the lead; k is below the size, so this cannot wrap. A lead at the
        // very end with its continuation bytes missing is refused.
        if (text.size() - k - 1 < more) {
            return -1;
        }
        for (size_t j = 1; j <= more; ++j) {
            const auto next = static_cast<unsigned char>(text[k + j]);
            if (next < (j == 1 ? low : 0x80) || next > (j == 1 ? high : 0xBF)) {
                return -1;
            }
        }
        k += more + 1;
    }
    return count;
}

// A field as a sentence quotes it: control characters as '?', and no more
// than LEVEL_TEXT_MAX characters of it, so that a hostile manifest can
// neither drive the terminal nor flood it.
std::string shown(std::string_view field) {
    std::string out;
    size_t characters = 0;
    for (size_t k = 0; k < field.size(); ++k) {
        const auto c = static_cast<unsigned char>(field[k]);
        // Every byte not of the form 10xxxxxx starts a character. The 41st start returns the first
        // 40 characters with "..." and drops the rest.
        const bool starts_character = (c & 0xC0) != 0x80;
        if (starts_character && characters++ == LEVEL_TEXT_MAX) {
            return out + "...";
        }
        // Only single bytes below 0x20 and 0x7F become '?'; the bytes of multi-byte characters
        // pass unchanged.
        out += is_control(c) ? '?' : field[k];
    }
    return out;
}

// A path below the data folder ending in ".dat": segments of letters,
// digits, '_', '.' and '-' that start with a letter, a digit or '_' (so no
// "..", no hidden file, no absolute path, no drive, no backslash).
bool is_level_file(std::string_view file) {
    if (file.empty() || file.size() > LEVEL_FILE_MAX) {
        return false;
    }
    size_t start = 0;
    for (;;) {
        // std::min turns the npos of the last segment into the end, which also ends the loop
        // below.
        const size_t slash = std::min(file.find('/', start), file.size());
        const std::string_view segment = file.substr(start, slash - start);
        // An empty segment refuses a leading, trailing or doubled slash; a first '.' refuses ".",
        // ".." and hidden names.
        if (segment.empty() || segment[0] == '.' || segment[0] == '-') {
            return false;
        }
        for (const char c : segment) {
            const bool fits = is_lower(c) || (c >= 'A' && c <= 'Z') || is_digit(c) || c == '_' ||
                              c == '.' || c == '-';
            if (!fits) {
                return false;
            }
        }
        if (slash == file.size()) {
            // Only the last segment must end in .dat with a name before it: "levels/maze.dat"
            // passes, "levels/.dat" and "levels" fail.
            return segment.size() > 4 && segment.substr(segment.size() - 4) == ".dat";
        }
        start = slash + 1;
    }
}

// A title or an author: 1 to LEVEL_TEXT_MAX characters, no control
// character, no blank at either end.
bool is_level_text(std::string_view text) {
    // Invalid UTF-8 gives -1 and empty text 0, both below 1, so front() and back() are reached
    // only on non-empty text.
    const int64_t characters = utf8_characters(text);
    return characters >= 1 && characters <= static_cast<int64_t>(LEVEL_TEXT_MAX) &&
           text.front() != ' ' && text.back() != ' ' &&
           std::none_of(text.begin(), text.end(),
                        [](char c) { return is_control(static_cast<unsigned char>(c)); });
}

std::vector<std::string_view> split_tabs(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    // Each TAB ends a field, so n TABs give n + 1 fields and empty fields are kept: "a\t\tb" gives
    // "a", "", "b".
    for (size_t tab = line.find('\t'); tab != std::string_view::npos;
         tab = line.find('\t', start)) {
        fields.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
    fields.push_back(line.substr(start));
    return fields;
}

// The fault of one level's fields, or "".
std::string field_fault(const std::vector<std::string_view>& fields) {
    // The fields are checked in order and only the first fault is reported. The name comes before
    // the file so that the file's example can use it: with name "maze" it reads "as
    // levels/maze.dat".
    if (fields.size() != 4) {
        return std::to_string(fields.size()) +
               " field(s), not 4 (name, file, title, author) separated by one TAB each";
    }
    const std::string name = shown(fields[0]);
    if (!is_level_short_name(fields[0])) {
        return "name '" + name + "': 1 to " + std::to_string(LEVEL_NAME_MAX) +
               " lower-case letters, digits and '-', a letter first";
    }
    if (!is_level_file(fields[1])) {
        return "file '" + shown(fields[1]) + "': a path below the data folder ending in .dat, as " +
               "levels/" + name + ".dat";
    }
    for (size_t k = 2; k < 4; ++k) {
        if (!is_level_text(fields[k])) {
            return std::string(k == 2 ? "title" : "author") + " '" + shown(fields[k]) + "': 1 to " +
                   std::to_string(LEVEL_TEXT_MAX) +
                   " characters, no control characters, no blanks at either end";
        }
    }
    return "";
}

// The line of an earlier level with the same `value` of `field`, or 0.
int32_t taken_by(const LevelCollection& collection, std::string CollectionLevel::*field,
                 std::string_view value) {
    // A linear scan over the levels already kept. Line numbers start at 1, so 0 is free to mean
    // none.
    for (const CollectionLevel& level : collection.levels) {
        if (level.*field == value) {
            return level.line;
        }
    }
    return 0;
}

// The fault of one line that holds a level, or "" with the level added.
std::string add_level(std::string_view line, int32_t number, LevelCollection& collection) {
    const std::vector<std::string_view> fields = split_tabs(line);
    std::string fault = field_fault(fields);
    if (!fault.empty()) {
        return fault;
    }
    const CollectionLevel level{number, std::string(fields[0]), std::string(fields[1]),
                                std::string(fields[2]), std::string(fields[3])};
    // Names and titles must be unique; files and authors may repeat. Each repeat names the line of
    // the first level that holds the value.
    for (const auto& [field, what] :
         {std::pair{&CollectionLevel::name, "name"}, std::pair{&CollectionLevel::title, "title"}}) {
        if (const int32_t earlier = taken_by(collection, field, level.*field); earlier != 0) {
            return std::string(what) + " '" + shown(level.*field) + "' is taken by line " +
                   std::to_string(earlier);
        }
    }
    // The cap is checked after the other faults, so the 501st valid line is the one refused.
    if (collection.levels.size() == COLLECTION_MAX_LEVELS) {
        return "more than " + std::to_string(COLLECTION_MAX_LEVELS) + " levels";
    }
    collection.levels.push_back(level);
    return "";
}

}  // namespace

bool is_level_short_name(std::string_view text) {
    return !text.empty() && text.size() <= LEVEL_NAME_MAX && is_lower(text[0]) &&
           std::all_of(text.begin(), text.end(),
                       [](char c) { return is_lower(c) || is_digit(c) || c == '-'; });
}

bool read_level_collection(std::string_view bytes, std::string_view source,
                           LevelCollection& collection, std::string& sentence) {
    // Both outputs are reset first, so every false leaves the collection empty.
    collection = LevelCollection{};
    sentence.clear();
    const std::string file(source);
    if (bytes.size() > COLLECTION_MAX_BYTES) {
        // Checked before any scanning; 64 KiB shows as 64 from COLLECTION_MAX_BYTES >> 10.
        sentence = file + ": larger than " + std::to_string(COLLECTION_MAX_BYTES >> 10) +
                   " KiB, far more than a manifest holds";
        return false;
    }
    // number counts every line, blank and comment lines included, so it matches the line an editor
    // shows.
    int32_t number = 1;
    for (size_t start = 0; start < bytes.size(); ++number) {
        const size_t found = bytes.find('\n', start);
        const size_t end = found == std::string_view::npos ? bytes.size() : found;
        const std::string_view line = bytes.substr(start, end - start);
        // Past the last LF this becomes size + 1 and ends the loop; bytes that end in LF leave no
        // empty extra line.
        start = end + 1;
        std::string fault;
        // The UTF-8 and final-LF checks come before the skip, so comment lines must be valid UTF-8
        // too, and a last comment line still needs its LF.
        if (utf8_characters(line) < 0) {
            fault = "not UTF-8 text";
        } else if (found == std::string_view::npos) {
            fault = "the last line has no line end";
        } else if (line.empty() || line[0] == '#') {
            continue;
        } else if (line.find('\r') != std::string_view::npos) {
            fault = "a CR in the line: lines end in LF alone";
        } else {
            fault = add_level(line, number, collection);
        }
        if (!fault.empty()) {
            // Piece by piece: GCC 12 at -O3 warns wrongly of overlapping
            // copies in ":" + std::string (-Wrestrict).
            sentence = file;
            sentence += ':';
            sentence += std::to_string(number);
            sentence += ": ";
            sentence += fault;
            // Levels kept from earlier lines are dropped, so a false never leaves a partial list.
            collection = LevelCollection{};
            return false;
        }
    }
    // A file of only comments and blank lines, or of no bytes at all, ends here.
    if (collection.levels.empty()) {
        sentence = file + ": no levels";
        return false;
    }
    return true;
}

bool load_level_collection(LevelCollection& collection, std::string& sentence) {
    collection = LevelCollection{};
    std::string bytes;
    std::string reason;
    // read_regular_file gets the same byte bound, and its reason follows the manifest's path in
    // the sentence.
    if (read_regular_file(COLLECTION_MANIFEST, COLLECTION_MAX_BYTES, bytes, reason) !=
        FILE_READ_OK) {
        sentence = std::string(COLLECTION_MANIFEST) + ": " + reason;
        return false;
    }
    return read_level_collection(bytes, COLLECTION_MANIFEST, collection, sentence);
}

const CollectionLevel* find_collection_level(const LevelCollection& collection,
                                             std::string_view name) {
    // Names are unique, so the first match is the only one. The pointer points into
    // collection.levels and stays valid only while that vector is unchanged.
    for (const CollectionLevel& level : collection.levels) {
        if (level.name == name) {
            return &level;
        }
    }
    return nullptr;
}

std::string collection_listing(const LevelCollection& collection) {
    // Each name is padded to the longest name's width plus two blanks: with "maze" and "arena-two"
    // the width is 9, and "maze" gets 7 blanks. An empty collection gives "".
    size_t width = 0;
    for (const CollectionLevel& level : collection.levels) {
        width = std::max(width, level.name.size());
    }
    std::string text;
    for (const CollectionLevel& level : collection.levels) {
        text += level.name + std::string(width - level.name.size() + 2, ' ') + level.title + "\n";
    }
    return text;
}

bool names_collection_level(const char* argument) {
    // The short-name test runs first, so name_is_taken is asked only about names the collection
    // could hold.
    return is_level_short_name(argument) && !name_is_taken(argument);
}

bool level_from_collection(const char* name, NamedLevel& level, std::string& sentence,
                           std::string* file) {
    // `level` is reset first, so a false leaves no half-filled level.
    level = NamedLevel{};
    LevelCollection collection;
    if (!load_level_collection(collection, sentence)) {
        // The manifest's own sentence is wrapped after the name: "maze: no such file, and the
        // collection of levels cannot be read: levels/levels.txt: ...".
        sentence = std::string(name) +
                   ": no such file, and the collection of levels cannot be read: " + sentence;
        return false;
    }
    const CollectionLevel* found = find_collection_level(collection, name);
    if (found == nullptr) {
        sentence = std::string(name) +
                   ": no such file, and no level of the collection has that name (carblast "
                   "--levels lists them)";
        return false;
    }
    // level_from_file writes its own sentence on failure. On success the manifest's title replaces
    // the level's, and `file` is set only then.
    if (!level_from_file(found->file.c_str(), level, sentence)) {
        return false;
    }
    level.title = found->title;
    if (file != nullptr) {
        *file = found->file;
    }
    return true;
}
