#include <io.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/standard_output.h"
#include "platform/windows/win32_text.h"

namespace {

// False for a program that has nowhere to write standard error: a GUI
// program started with no console and no handle for it (from Explorer, a
// shortcut, a file association). A console, a pipe or a file all count.
bool standard_error_usable() {
    const int descriptor = _fileno(stderr);
    if (descriptor < 0) {
        return false;
    }
    const intptr_t handle = _get_osfhandle(descriptor);
    if (handle == -1 || handle == -2 || handle == 0) {
        return false;
    }
    return GetFileType(reinterpret_cast<HANDLE>(handle)) != FILE_TYPE_UNKNOWN;
}

}  // namespace

bool standard_error_is_terminal() {
    return _isatty(_fileno(stderr)) != 0;
}

void say_line(const std::string& line) {
    say_lines({line});
}

void say_lines(const std::vector<std::string>& lines) {
    if (lines.empty()) {
        return;
    }
    if (standard_error_usable()) {
        for (const std::string& line : lines) {
            const std::string whole = line + "\n";
            std::fputs(whole.c_str(), stderr);
        }
        // The C library buffers stderr when it is a pipe or a file, and a
        // game that ends through end_program never flushes it: the lines
        // must be out now.
        std::fflush(stderr);
        return;
    }
    // The program's name before the first ": " is the box's title, the
    // sentences, a line each, its text.
    const std::string& first = lines.front();
    const size_t colon = first.find(": ");
    const std::string program = colon == std::string::npos ? "carblast" : first.substr(0, colon);
    std::string joined;
    for (const std::string& line : lines) {
        joined += (joined.empty() ? "" : "\n") + line;
    }
    std::wstring text;
    std::wstring title;
    if (!widen_utf8(joined.c_str(), text) || !widen_utf8(program.c_str(), title)) {
        return;  // say() hands on only printable UTF-8; there is nothing else to show
    }
    MessageBoxW(nullptr, text.c_str(), title.c_str(),
                MB_OK | MB_ICONWARNING | MB_SETFOREGROUND | MB_TASKMODAL);
}
