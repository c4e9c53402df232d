// File service: reading a file that a person named (on a command line, in a
// drop) whole and bounded, refusing what is not an ordinary file.
//
// Not for the game's data loaders, which read through the number-list
// reader and treat every failure as zeros. Implemented once per operating
// system (files_posix.cpp); no backend is involved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum FileReadStatus : int32_t {
    FILE_READ_OK,
    FILE_READ_MISSING,      // no such file
    FILE_READ_NOT_REGULAR,  // a folder, a device, a FIFO, a socket
    FILE_READ_TOO_LARGE,    // more than the caller's limit
    FILE_READ_FAILED,       // could not be opened or read for another reason
};

// Reads the regular file at `path` (UTF-8) into `bytes`, at most `max_bytes`
// of it. Never blocks on a FIFO and never reads more than max_bytes + 1
// bytes, whatever the file claims. On anything but FILE_READ_OK, `bytes` is
// empty and `reason` holds a short lower-case phrase for a message ("no such
// file", "not a regular file", "larger than 1 MiB", or the system's words).
// Called by the tools and by the game's command line, on the calling thread.
FileReadStatus read_regular_file(const char* path, size_t max_bytes, std::string& bytes,
                                 std::string& reason);

// True when something of any kind (a file, a folder, a device, a dangling
// link) has the name `path` (UTF-8), or when the system cannot tell for
// another reason than that nothing has it (no permission to look): the
// caller then treats it as a file and reports what reading it says. A name
// too long for a file is no file. Called by the command line's level
// argument, which is a file name or a level link.
bool name_is_taken(const char* path);

// Where the game's data is found: the folder it is started in, as on every
// system, and on Windows, when that folder holds no `dat` folder, the
// program's own folder (an unzipped game double-clicked, or started from a
// command prompt elsewhere), which then becomes the working folder. On
// POSIX systems the carblast command starts the game in its data folder, so
// this does nothing there. Called once by the window backend's
// platform_run, before the game's thread starts: after main has read the
// files the command line names and entered its --data folder, so that
// relative names keep their meaning and --data is obeyed.
void find_data_beside_program();
