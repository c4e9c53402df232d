// Folder service: entering a folder, making a private one and reading the
// environment that names them, in UTF-8 on every system.
//
// Implemented once per operating system (platform/posix, platform/windows);
// called on the main thread by the desktop programs before a game starts or
// after it ends.
#pragma once

#include <cstdint>
#include <string>

enum FolderStatus : int32_t {
    FOLDER_OK,
    FOLDER_MISSING,     // nothing has that name, or the name is empty
    FOLDER_NOT_FOLDER,  // a file or something else has it
    FOLDER_FAILED,      // the system refused for another reason: see `words`
};

// Makes `folder` the working folder. On anything but FOLDER_OK nothing has
// changed; with FOLDER_FAILED `words` holds the system's reason.
FolderStatus enter_folder(const char* folder, std::string& words);

// Makes the folder `folder` (UTF-8) readable and writable by its owner
// alone, unless something of that name is already there. False, with the
// system's words in `words`, when it cannot be made.
bool make_private_folder(const std::string& folder, std::string& words);

// `path` (UTF-8) made absolute against the working folder, in UTF-8: a
// name the program keeps to write or compare later, after it may have
// entered another folder. On Windows the system's own rules resolve it
// (drive-relative names, `.` and `..`), so that no name is ever passed
// through a narrow code page; elsewhere the working folder is put before a
// relative path. The path as it was when the working folder cannot be read.
std::string absolute_path(const std::string& path);

// The environment variable `name` in UTF-8 (on Windows read as UTF-16, so
// that a user's name outside the ANSI code page is kept). False when it is
// not set.
bool environment_value(const char* name, std::string& value);

// Where this system keeps a user's program state: true on Windows
// (%LOCALAPPDATA%), false where the XDG rules hold ($XDG_STATE_HOME,
// ~/.local/state). LAST_RUN_SHOWN is the game's last run there as --help
// names it to a person of this system.
#ifdef _WIN32
inline constexpr bool STATE_IN_LOCAL_APP_DATA = true;
inline constexpr char LAST_RUN_SHOWN[] = "%LOCALAPPDATA%\\carblast\\last.run";
#else
inline constexpr bool STATE_IN_LOCAL_APP_DATA = false;
inline constexpr char LAST_RUN_SHOWN[] = "~/.local/state/carblast/last.run";
#endif
