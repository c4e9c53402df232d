// Outputs that are never lost half-written: a regular file is written to a
// temporary file beside it and renamed over it only when complete, so a
// failed write leaves the old file (or none) in place. A target that is not
// a regular file (a device, a FIFO, `-` for standard output) is written
// straight to, and nothing the tool did not create is ever removed.
#pragma once

#include <cstdio>
#include <string>

struct OutputFile {
    std::string target;     // the path asked for, or "-"
    std::string temporary;  // "" when written straight
    std::FILE* file = nullptr;
    bool is_stdout = false;
};

// Opens the output for writing. Called before anything is written; the
// caller then writes to `out.file`. False with the reason in `error` when
// neither the temporary file nor a non-regular target can be opened.
bool output_open(OutputFile& out, const std::string& path, std::string& error);

// Flushes and closes the output and, when it went to a temporary file,
// renames that over the target. On any failure the temporary file is
// removed (only it) and false comes back with the reason in `error`.
bool output_commit(OutputFile& out, std::string& error);

// Closes an output whose writing failed: removes the temporary file, if any.
void output_abandon(OutputFile& out);

// Writes `bytes` to the output at path, as above, in one go.
bool write_output(const std::string& path, const std::string& bytes, std::string& error);
