// The parts of output_file.h that differ between operating systems: what a
// path names, opening it, making a temporary file durable, putting it in
// place and removing it. output_file.cpp holds the rest (the order of the
// steps and what each failure says) once for every system; each of
// output_file_posix.cpp and output_file_windows.cpp implements these.
//
// Included by those three files only; called on the tools' main thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/output_file.h"

// How an output is written.
enum OutputKind : int32_t {
    OUTPUT_STDOUT,   // through the C stream `stdout`
    OUTPUT_THROUGH,  // opened as it is and written through (a device, a pipe, a descriptor)
    OUTPUT_REPLACE,  // an ordinary file, or a name not taken yet: replaced when whole
};

// What a path names, as output_inspect finds it.
struct OutputTarget {
    OutputKind kind = OUTPUT_REPLACE;
    // OUTPUT_THROUGH: what to open (unless `descriptor` is set);
    // OUTPUT_REPLACE: the file replaced, links followed (UTF-8).
    std::string path;
    int32_t descriptor = -1;  // OUTPUT_THROUGH: one of the process's own descriptors, by number
    bool exists = false;      // the fields below describe what the path names
    uint64_t volume = 0;      // with `index`, the file's identity: device and inode,
    uint64_t index = 0;       // or volume serial number and file index
    bool regular = false;     // an ordinary file
    // What a replaced file keeps where the system does not keep it itself
    // (the POSIX mode bits, owner and group); unused elsewhere.
    uint32_t mode = 0;
    uint32_t owner = 0;
    uint32_t group = 0;
    std::string error;  // not "": the path cannot be an output, and why
};

// The words for a C library failure (errno); "an unknown error" for 0.
std::string errno_words(int error);

// What `path` ("-" for standard output) names. Changes nothing on disk.
OutputTarget output_inspect(const std::string& path);

// Readies `stdout` for bytes written as they are.
void output_prepare_stdout();

// Opens an OUTPUT_THROUGH target into `out.file` without creating,
// truncating or replacing anything. False with the reason in `error`.
bool output_open_through(const OutputTarget& target, OutputFile& out, std::string& error);

// Makes a fresh temporary file beside an OUTPUT_REPLACE target, listed for
// removal when the process is stopped, and opens it into `out.file`
// (`out.temporary` names it). False with the reason in `error`, and nothing
// left on disk.
bool output_open_temporary(const OutputTarget& target, OutputFile& out, std::string& error);

// Makes what was written to an open temporary file durable. "" when done,
// else the system's words.
std::string output_sync(std::FILE* file);

// Puts the closed temporary file `out.temporary` in the place of
// `out.target`, then strikes it off the list (`out.temporary` becomes "").
// "" when done, else the system's words, with the temporary file left.
std::string output_put_in_place(OutputFile& out);

// Removes the temporary file `out.temporary` and strikes it off the list.
void output_remove_temporary(OutputFile& out);

// The identity of `path` when it names an existing ordinary file that a
// tool could read as an input; false otherwise.
bool output_input_identity(const std::string& path, OutputTarget& identity);

// True when two names not taken yet (OUTPUT_REPLACE paths) are the same
// name to the system.
bool output_same_new_name(const std::string& first, const std::string& second);
