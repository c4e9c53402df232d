// File service: writing an output that a person named on a command line, so
// that nothing is lost, half-written or replaced that should not be.
//
// What a path names decides how it is written:
// - "-" is standard output, written through the C stream `stdout`, so that
//   it keeps its place among what the program prints there.
// - A name for one of the process's own open descriptors (/dev/stdout,
//   /dev/fd/N, /proc/self/fd/N, or a link to one) is written through that
//   descriptor, where it stands: a file opened for appending is appended to,
//   never renamed over.
// - Anything else that is not an ordinary file (a device, a FIFO, a
//   terminal, or a link to one) is opened as it is and written through:
//   never created, truncated, removed or replaced.
// - An ordinary file, or a name that is not taken yet, is written to a fresh
//   temporary file in the target's folder and renamed over the target only
//   when whole. The new file keeps the mode of the one it replaces (on
//   Windows its read-only attribute); a link
//   to it stays a link and the file it names is replaced. A failed,
//   abandoned or interrupted output (SIGINT, SIGTERM, SIGHUP, SIGPIPE or
//   what the system has for them) leaves the old file as it was, and its
//   temporary file is removed.
//
// - On Windows, a name the system keeps for a device in every folder, with
//   an extension or a folder (aux.png, nul.txt, com1.gif, pics\\con.dat), is
//   refused: whoever typed it meant a file, and the device would take the
//   bytes and keep nothing. The bare name (NUL) is the device.
//
// Every failure comes with a reason: a short phrase for a message, the
// system's own words for what failed at the call that failed.
//
// Used by the companion tools, on their main thread. Implemented in
// output_file.cpp over the steps each operating system does its own way
// (output_file_system.h); no backend is involved.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

// One output being written. Filled by output_open, read by nobody but the
// functions below; the caller owns it and must end it with output_commit or
// output_abandon.
struct OutputFile {
    std::string target;     // the file replaced at the end, or the path written through
    std::string temporary;  // the file written until the end; "" when written through
    std::FILE* file = nullptr;
    bool to_stdout = false;  // written through `stdout`, which is flushed but never closed
    std::string failure;     // why the first write that failed failed; "" while all went well
    int32_t guard = -1;      // the temporary file's place among those removed on a signal
};

// Opens the output at `path` (UTF-8, "-" for standard output) as described
// above. Called before anything is written; nothing is changed on disk but
// the temporary file made. False, with `out` closed and the reason in
// `error` ("no such folder", "a folder, not a file", or the system's words
// for the call that failed), when it cannot be written.
bool output_open(OutputFile& out, const std::string& path, std::string& error);

// Appends `bytes` to an open output. False once a write has failed (this one
// or an earlier one); the reason is kept for output_commit, which then
// fails, so that a caller writing many pieces may check only there.
bool output_write(OutputFile& out, std::string_view bytes);

// Ends the output: flushes it, makes a temporary file durable and renames
// it over the target, closes what output_open opened. On any failure, now or
// in an earlier output_write, the temporary file is removed (only it) and
// false comes back with the reason in `error`. `out` is closed either way.
bool output_commit(OutputFile& out, std::string& error);

// Ends an output whose writing failed or is not wanted: closes it and
// removes its temporary file. The target stays as it was. Does nothing to a
// closed output.
void output_abandon(OutputFile& out);

// output_open, output_write and output_commit of `bytes` in one go.
bool write_output(const std::string& path, std::string_view bytes, std::string& error);

// Checks, before anything is written, that `path` can take an output that
// is written only later (a game's run, at its end): standard output, or an
// ordinary file (or a name not taken yet) in a folder where a file can be
// made (one is made and removed to know). A device, a FIFO or a terminal
// is refused, since writing it later might block or lose the bytes. False
// with the reason in `error` ("no such folder", "a folder, not a file",
// "not a regular file", the system's words).
bool output_check(const std::string& path, std::string& error);

// Writes a program's own state file at `path` (UTF-8): the name itself is
// replaced, when whole, by a new ordinary file of `bytes`, whatever it was: a link is replaced, not
// followed, and a FIFO is never opened. A folder of that name stays, and
// is the reason for false. Used for what the program keeps without being
// asked (the game's last run), where a link planted in its place must not
// turn the write elsewhere.
bool write_state_file(const std::string& path, std::string_view bytes, std::string& error);

// True when writing the output `output` and the file `other` in one run
// would lose something: `other` is an input (`other_is_input`: an ordinary
// file the output would replace or write into) or another output that names the
// same file, at least one of them to be replaced. Existing files are
// compared by identity (device and inode), names not yet taken by the folder
// they resolve to and their last name. "-" stands for standard output as an
// output, and compares as the file standard output is. Two outputs that are
// both written through (e.g. /dev/null twice, or "-" and /dev/stdout) lose
// nothing and do not clash. Called by the tools before anything is opened.
bool output_clashes(const std::string& output, const std::string& other, bool other_is_input);

// What --help says is written through rather than replaced, in the words
// of this system.
#ifdef _WIN32
inline constexpr char WRITTEN_THROUGH_SHOWN[] = "a device or a pipe";
#else
inline constexpr char WRITTEN_THROUGH_SHOWN[] = "a device, a FIFO or /dev/stdout";
#endif

// Standard output at a program's end is checked by standard_output_written
// (platform/standard_output.h), in the core, so that the game has it too.
