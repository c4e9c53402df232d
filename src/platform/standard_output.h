// Standard output at the end of a program. A C stream keeps what it prints
// in a buffer and remembers its first failed write (ferror), so a full disk
// or a closed pipe shows at the latest when the buffer is flushed: one check
// where a program ends covers everything it printed there, and a program
// that could not write what it was asked for must not end with success.
//
// Called by main() of the game and of each tool, once, as it returns; on
// the main thread, with no other thread printing.
#pragma once

// Flushes standard output. True when everything printed there has been
// written; otherwise false, after saying "PROGRAM: cannot write to standard
// output: WHY" (the system's words) on standard error. The caller then ends
// with its exit code for an output that failed.
bool standard_output_written(const char* program);

// True when standard error is a terminal, where a tool may keep a progress
// line that it rewrites in place; false for a file or a pipe, which get only
// whole lines. Called by the tools on the main thread.
bool standard_error_is_terminal();
