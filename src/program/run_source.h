// Where a run is read from (carblast-replay --run, carblast --watch): a run file, a run link
// (the whole address, its #run= fragment or the text after it), or "-" for
// either on standard input (a long run's link is longer than a command line
// may be).
#pragma once

#include <string>

#include "data/run_file.h"

// Bytes read from standard input at most: a run link of the largest run
// (1 MiB packed at worst a little larger, and a third more in base64url)
// with room to spare.
inline constexpr size_t RUN_STDIN_MAX_BYTES = size_t{4} << 20;

// True when text holds a run link rather than a run file: not a run file's
// first line, and either the #run= key or nothing but base64url and blanks.
bool looks_like_run_link(std::string_view text);

// Reads a run from a text that came from outside (a file's bytes, a link):
// a run link when it looks like one, else a run file's text. False with one
// line in `message`, which names the text as `where`.
bool read_run_source_text(std::string_view text, const std::string& where, RunFile& run,
                          std::string& message);

// Reads the run that `source` names. False with one line for standard error
// in `message` (without the program's name): where the fault is and the
// reader's sentence.
bool load_run(const std::string& source, RunFile& run, std::string& message);
