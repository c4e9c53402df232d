// Standard output at the end of a program, and the lines a program says on
// standard error. A C stream keeps what it prints in a buffer and remembers
// its first failed write (ferror), so a full disk or a closed pipe shows at
// the latest when the buffer is flushed: one check where a program ends
// covers everything it printed there, and a program that could not write
// what it was asked for must not end with success.
#pragma once

#include <string>
#include <vector>

// Flushes standard output. True when everything printed there has been
// written; otherwise false, after saying "PROGRAM: cannot write to standard
// output: WHY" (the system's words) on standard error. The caller then ends
// with its exit code for an output that failed. Called by main() of the
// game and of each tool, once, as it returns; on the main thread, with no
// other thread printing.
bool standard_output_written(const char* program);

// True when standard error is a terminal, where a tool may keep a progress
// line that it rewrites in place; false for a file or a pipe, which get only
// whole lines. Called by the tools on the main thread.
bool standard_error_is_terminal();

// Writes `line` (one sentence, no line break of its own) and a line break to
// standard error. Where the program has no standard error to write to (on
// Windows a game started from Explorer or a shortcut: no console was
// attached and no handle given), the same sentence shows in a message box
// instead, and the call returns once the person has closed it: a refused
// level or a missing data folder is never silent. Called by say() and by
// the game's own reports, on any thread.
void say_line(const std::string& line);

// Lines said at one moment (each data file the game could not read, one a
// line): on standard error one after another, as say_line writes them;
// where there is none, together in one message box, so that a person
// closes one box rather than one for each line. Called as say_line is.
void say_lines(const std::vector<std::string>& lines);
