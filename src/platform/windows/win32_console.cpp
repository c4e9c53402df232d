// Windows only, linked into the game (a GUI program, which Windows starts
// with no console): when the game is started from a console (cmd,
// PowerShell), its --help, --version and error sentences are written there,
// as a console program's would be. Standard streams the parent gave the game
// (a pipe, a file) are kept as they are; a double-clicked game has no parent
// console, and nothing happens.
//
// Done before main runs, by a static object, so that every line main prints
// arrives; the exit codes are main's own. Like every GUI program, the game
// does not hold the console: cmd shows its prompt at once, and the output
// follows it.
#include <windows.h>

#include <cstdio>

namespace {

// True when the standard handle leads nowhere the C library can write.
bool unusable(DWORD which) {
    const HANDLE handle = GetStdHandle(which);
    return handle == nullptr || handle == INVALID_HANDLE_VALUE ||
           GetFileType(handle) == FILE_TYPE_UNKNOWN;
}

struct ParentConsole {
    ParentConsole() {
        const bool out = unusable(STD_OUTPUT_HANDLE);
        const bool err = unusable(STD_ERROR_HANDLE);
        if ((!out && !err) || AttachConsole(ATTACH_PARENT_PROCESS) == 0) {
            return;
        }
        if (out && std::freopen("CONOUT$", "w", stdout) != nullptr) {
            std::setvbuf(stdout, nullptr, _IONBF, 0);
        }
        if (err && std::freopen("CONOUT$", "w", stderr) != nullptr) {
            std::setvbuf(stderr, nullptr, _IONBF, 0);
        }
    }
};

const ParentConsole parent_console;

}  // namespace
