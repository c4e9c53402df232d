// A level that a person names from outside the game: a level file, or a
// level link in any form carblast-check unlink takes (the whole address, its
// "#level=" fragment, the bare payload). The command line's LEVEL and a drop
// onto the window both come here, so that they take and refuse the same.
//
// What arrives where a level goes is judged first (data/content_kind.h): a
// run file or a run link is a run, to be watched as --watch watches it, and
// a picture, an archive, binary bytes or a UTF-16 text are refused with a
// sentence that says what they are.
#pragma once

#include <string>
#include <string_view>

#include "data/run_file.h"

// What the game plays, or watches, and how the window's title names it.
struct NamedLevel {
    std::string bytes;  // the level file's bytes, as the game's reader reads them;
                        // for a run, the run file's text
    std::string title;  // the file's own name (no folders), or "a shared level"
    bool is_run = false;
    RunFile run;  // is_run: the run, read whole
};

// The title of a level that came as a link.
inline constexpr const char* SHARED_LEVEL_TITLE = "a shared level";
// The name a run that came as a link is watched under.
inline constexpr const char* RUN_LINK_TITLE = "a run link";

// A level file is at most this size, as a link unpacks to at most
// LINK_MAX_BYTES: a level is about 10 KiB. A file is read up to
// RUN_MAX_FILE_BYTES, as it may be a run.
inline constexpr size_t NAMED_LEVEL_MAX_BYTES = size_t{1} << 20;

// The command line's LEVEL: a file when a file (of any kind) has that name,
// else a level or run link when it holds "#level=" or "#run=", starts with
// "level=" or "run=", or is a payload that decodes; else a missing file.
// False, with one sentence for the player in `sentence` (no program name in
// front), when it can be neither played nor watched: missing, no regular
// file, too large, not a text carblast reads, a link or a run that is
// refused. Called on the main thread before the game starts.
bool level_from_argument(const char* argument, NamedLevel& level, std::string& sentence);

// A file dropped onto the window, by its path. False with one sentence as
// above. Reads at most RUN_MAX_FILE_BYTES + 1 bytes and never blocks on a
// FIFO, so the window's thread may call it.
bool level_from_file(const char* path, NamedLevel& level, std::string& sentence);

// Text dropped onto the window: a level or run link (or a run's own text)
// with blanks or line breaks around it. False with one sentence when it
// holds no link or the link is refused.
bool level_from_link_text(std::string_view text, NamedLevel& level, std::string& sentence);

// The window's drop reader (set_drop_reader): a dropped file through
// level_from_file, a dropped text through level_from_link_text. A run is
// handed on as its run file's text (which starts with RUN_FIRST_LINE, as no
// level does) and its name for the watch title.
bool read_dropped_level(std::string_view dropped, bool is_file, std::string& bytes,
                        std::string& title, std::string& sentence);
