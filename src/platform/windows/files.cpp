/*
 * Opens a file for reading only when it is a regular file on a disk, and otherwise fills
 * FileOpenFailure with a status, a kind, an errno-style code and words. open_regular_file judges
 * the path twice: by its name and attributes before opening, then by the opened handle itself,
 * before handing that handle to a C stream. The other functions test whether a name is taken, find
 * the program's own folder, and make the data folder the current one.
 */
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/files.h"
#include "platform/windows/win32_text.h"

namespace {

// Closes the handle it holds when it goes out of scope; setting h back to INVALID_HANDLE_VALUE
// hands ownership on.
struct Handle {
    HANDLE h = INVALID_HANDLE_VALUE;
    ~Handle() {
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
        }
    }
};

bool is_missing(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
           error == ERROR_INVALID_NAME || error == ERROR_BAD_NETPATH;
}

}  // namespace

std::FILE* open_regular_file(const char* path, FileOpenFailure& failure) {
    failure = FileOpenFailure{};
    const auto refuse = [&failure](FileReadStatus status, FileKind kind, int error,
                                   std::string words) -> std::FILE* {
        failure.status = status;
        failure.kind = kind;
        failure.error = error;
        failure.words = std::move(words);
        return nullptr;
    };
    // Maps a Win32 error to errno: a missing name gives ENOENT with FILE_READ_MISSING, access
    // denied or a sharing violation give EACCES, and anything else gives EIO, both of those with
    // FILE_READ_FAILED. For example, ERROR_SHARING_VIOLATION becomes EACCES and FILE_READ_FAILED.
    const auto system_failure = [&refuse](DWORD code) {
        const int error = is_missing(code)                                                 ? ENOENT
                          : code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION ? EACCES
                                                                                           : EIO;
        return refuse(is_missing(code) ? FILE_READ_MISSING : FILE_READ_FAILED, FILE_KIND_REGULAR,
                      error, system_words(code));
    };
    std::wstring wide;
    // A path that is empty or is not valid UTF-8 is reported as missing.
    if (!widen_utf8(path, wide) || wide.empty()) {
        return refuse(FILE_READ_MISSING, FILE_KIND_REGULAR, ENOENT, "no such file");
    }
    // Judge the name before opening it: opening a device (CON, COM1, a
    // named pipe) may take it over or wait for the keyboard.
    if (names_a_device(wide)) {
        return refuse(FILE_READ_NOT_REGULAR, FILE_KIND_DEVICE, 0, "");
    }
    // A folder is refused here without ever being opened.
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return system_failure(GetLastError());
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return refuse(FILE_READ_NOT_REGULAR, FILE_KIND_FOLDER, 0, "");
    }
    // Others may read, write, rename or delete it meanwhile, as on POSIX.
    Handle file;
    file.h = CreateFileW(wide.c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file.h == INVALID_HANDLE_VALUE) {
        return system_failure(GetLastError());
    }
    // What was opened is what is judged: a file on a disk, not a folder.
    if (GetFileType(file.h) != FILE_TYPE_DISK) {
        return refuse(FILE_READ_NOT_REGULAR, FILE_KIND_DEVICE, 0, "");
    }
    // Checked again on the handle, because the name may have come to name something else between
    // the attribute check and the open.
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file.h, &info)) {
        return system_failure(GetLastError());
    }
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return refuse(FILE_READ_NOT_REGULAR, FILE_KIND_FOLDER, 0, "");
    }
    // Binary mode: line breaks are the reader's business, and no byte (26
    // included) ends the file early.
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file.h), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        return refuse(FILE_READ_FAILED, FILE_KIND_REGULAR, EIO, "cannot open it");
    }
    // If h were left set, ~Handle would close a handle the descriptor still uses.
    file.h = INVALID_HANDLE_VALUE;  // the descriptor owns it now
    std::FILE* stream = _fdopen(fd, "rb");
    if (stream == nullptr) {
        const int error = errno;
        // Closing the descriptor also closes the handle it owns.
        _close(fd);
        return refuse(FILE_READ_FAILED, FILE_KIND_REGULAR, error, std::strerror(error));
    }
    return stream;
}

// A name is taken when its attributes can be read. A missing name, one too long, or
// ERROR_DIRECTORY count as free; any other error, such as access denied, counts as taken.
bool name_is_taken(const char* path) {
    std::wstring wide;
    if (!widen_utf8(path, wide) || wide.empty()) {
        return false;
    }
    if (GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES) {
        return true;
    }
    const DWORD error = GetLastError();
    return !is_missing(error) && error != ERROR_FILENAME_EXCED_RANGE && error != ERROR_DIRECTORY;
}

std::string program_folder() {
    // The program's own path, however long.
    std::wstring program(MAX_PATH, L'\0');
    // A result as long as the buffer means it was cut short, so the buffer doubles from MAX_PATH,
    // up to 32768 characters.
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size()));
        if (length == 0) {
            return "";
        }
        if (length < program.size()) {
            program.resize(length);
            break;
        }
        if (program.size() >= 32768) {
            return "";
        }
        program.resize(program.size() * 2);
    }
    // Cuts the path before the last slash, for example C:\games\carblast.exe becomes C:\games.
    // Returns an empty string when there is no slash.
    const size_t slash = program.find_last_of(L"\\/");
    if (slash == std::wstring::npos) {
        return "";
    }
    return narrow_utf16(program.data(), slash);
}

void find_data_beside_program() {
    // The game's data lies beside carblast.exe, as the tools' does.
    const std::string folder = data_folder_from_program(".");
    std::wstring wide;
    // The current folder changes only when data_folder_from_program gave a folder and it converts
    // to UTF-16.
    if (!folder.empty() && widen_utf8(folder.c_str(), wide)) {
        SetCurrentDirectoryW(wide.c_str());
    }
}
