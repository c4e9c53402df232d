// A level that a person names from outside the game: a level file, or a
// level link in any form carblast-check unlink takes (the whole address, its
// "#level=" fragment, the bare payload). The command line's LEVEL and a drop
// onto the window both come here, so that they take and refuse the same.
#pragma once

#include <string>
#include <string_view>

// What the game plays and how the window's title names it.
struct NamedLevel {
    std::string bytes;  // the level file's bytes, as the game's reader reads them
    std::string title;  // the file's own name (no folders), or "a shared level"
};

// The title of a level that came as a link.
inline constexpr const char* SHARED_LEVEL_TITLE = "a shared level";

// A level file is read whole up to this size, as a link unpacks to at most
// LINK_MAX_BYTES: a level is about 10 KiB.
inline constexpr size_t NAMED_LEVEL_MAX_BYTES = size_t{1} << 20;

// The command line's LEVEL: a file when a file (of any kind) has that name,
// else a level link when it holds "#level=", starts with "level=" or is a
// payload that decodes; else a missing file. False, with one sentence for
// the player in `sentence` (no program name in front), when it cannot be
// played: missing, no regular file, larger than NAMED_LEVEL_MAX_BYTES, or a
// link that is refused. Called on the main thread before the game starts.
bool level_from_argument(const char* argument, NamedLevel& level, std::string& sentence);

// A file dropped onto the window, by its path. False with one sentence as
// above. Reads at most NAMED_LEVEL_MAX_BYTES + 1 bytes and never blocks on
// a FIFO, so the window's thread may call it.
bool level_from_file(const char* path, NamedLevel& level, std::string& sentence);

// Text dropped onto the window: a level link with blanks or line breaks
// around it. False with one sentence when it holds no level link or the
// link is refused.
bool level_from_link_text(std::string_view text, NamedLevel& level, std::string& sentence);

// The window's drop reader (set_drop_reader): a dropped file through
// level_from_file, a dropped text through level_from_link_text.
bool read_dropped_level(std::string_view dropped, bool is_file, std::string& bytes,
                        std::string& title, std::string& sentence);
