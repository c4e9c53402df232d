// File service: opening and reading a file whole and bounded, refusing what
// is not an ordinary file, by one set of rules for the game's data, the
// levels and runs a person names and the tools alike: only regular files
// (a folder, a device, a FIFO or a socket is no data, and some would never
// end or would block the opening), never waiting for a FIFO's writer or a
// device, never reading past the caller's limit.
//
// open_regular_file is implemented once per operating system
// (platform/posix, platform/windows); the readers over it once
// (platform/shared/files.cpp). No backend is involved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

// The characters that end a folder's name in a path: on Windows a
// backslash too, and the colon of a drive ("C:level.dat"); elsewhere a
// backslash is part of a name. PATH_SEPARATOR is the one this system writes.
#ifdef _WIN32
inline constexpr std::string_view PATH_SEPARATORS = "/\\:";
inline constexpr char PATH_SEPARATOR = '\\';
#else
inline constexpr std::string_view PATH_SEPARATORS = "/";
inline constexpr char PATH_SEPARATOR = '/';
#endif

enum FileReadStatus : int32_t {
    FILE_READ_OK,
    FILE_READ_MISSING,      // no such file
    FILE_READ_NOT_REGULAR,  // a folder, a device, a FIFO, a socket
    FILE_READ_TOO_LARGE,    // more than the caller's limit
    FILE_READ_FAILED,       // could not be opened or read for another reason
};

// What a name that is no regular file turned out to be.
enum FileKind : int32_t {
    FILE_KIND_REGULAR,
    FILE_KIND_FOLDER,
    FILE_KIND_FIFO,
    FILE_KIND_DEVICE,
    FILE_KIND_SOCKET,
    FILE_KIND_OTHER,
};

// Why open_regular_file gave no file. `status` is FILE_READ_MISSING,
// FILE_READ_NOT_REGULAR (then `kind` says what it is) or FILE_READ_FAILED;
// `error` is the errno value closest to the system's reason (ENOENT for a
// missing file), `words` the system's own words for it.
struct FileOpenFailure {
    FileReadStatus status = FILE_READ_OK;
    FileKind kind = FILE_KIND_REGULAR;
    int error = 0;
    std::string words;
};

// Opens the regular file at `path` (UTF-8) for reading in binary mode (no
// byte is translated, none ends the file early). The name is judged before
// it is opened (a device is never opened; on Windows neither is a reserved
// device name such as CON), the open never blocks, and what was opened is
// judged again. nullptr, with `failure` set, when it is no regular file or
// cannot be opened. The caller closes the stream. Any thread.
std::FILE* open_regular_file(const char* path, FileOpenFailure& failure);

// Reads the regular file at `path` (UTF-8) into `bytes`, at most `max_bytes`
// of it. Never blocks on a FIFO and never reads more than max_bytes + 1
// bytes, whatever the file claims. On anything but FILE_READ_OK, `bytes` is
// empty and `reason` holds a short lower-case phrase for a message ("no such
// file", "not a regular file", "larger than 1 MiB", or the system's words).
// Called by the tools and by the game's command line, on the calling thread.
FileReadStatus read_regular_file(const char* path, size_t max_bytes, std::string& bytes,
                                 std::string& reason);

// Reads standard input to its end into `bytes`, at most `max_bytes` of it:
// FILE_READ_OK, FILE_READ_TOO_LARGE when there is more ("larger than 4 MiB"
// in `reason`), FILE_READ_FAILED with the system's words. The tools' "-".
FileReadStatus read_standard_input(size_t max_bytes, std::string& bytes, std::string& reason);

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
// this does nothing there. Called by the desktop game's main before it
// reads the level a run keeps, and again (finding nothing more to do) by
// the window backend's platform_run, before the game's thread starts: both
// after main has read the files the command line names and entered its
// --data folder, so that relative names keep their meaning and --data is
// obeyed.
void find_data_beside_program();

// The folder that holds the running program's executable, as an absolute
// UTF-8 path without a separator at its end; "" when the system does not
// say (on POSIX systems without /proc).
std::string program_folder();

// Where a program that is given no data folder finds the game's data: ""
// when the working folder holds a `dat` folder (a source tree, a level
// maker's folder: read as always), else the folder `from_program` names
// relative to program_folder() ("../share/carblast" from an install's bin/,
// "." for data beside the program), resolved by its names alone, when that
// holds a `dat` folder; "" when neither does. Finding nothing is no error:
// the caller goes on in the working folder.
std::string data_folder_from_program(const char* from_program);

// The data folder and where the game finds it without --data, as --help
// says them to a person of this system (find_data_beside_program).
#ifdef _WIN32
inline constexpr char DATA_FOLDER_SHOWN[] = "dat\\";
inline constexpr char DATA_DEFAULT_SHOWN[] = "the current folder,\nelse the program's own folder";
#else
inline constexpr char DATA_FOLDER_SHOWN[] = "dat/";
inline constexpr char DATA_DEFAULT_SHOWN[] = "the current folder";
#endif
