/*
 * Reads files and checks names on Windows through the wide-character API, turning each UTF-8 path
 * into UTF-16 first. read_regular_file refuses the name in stages before reading: a device name,
 * then the attributes, then the type and attributes of the opened handle. Only then does it read
 * in chunks up to one byte past the caller's limit. name_is_taken and find_data_beside_program
 * only query attributes, and the latter may change the working folder.
 */
#include <windows.h>

#include <cstring>

#include "platform/files.h"
#include "platform/files_common.h"
#include "platform/win32_text.h"

using files_detail::fail;
using files_detail::size_phrase;

namespace {

// Owns one handle and closes it on leaving scope, so every early return below closes the opened
// file; INVALID_HANDLE_VALUE means nothing is held.
struct Handle {
    HANDLE h = INVALID_HANDLE_VALUE;
    ~Handle() {
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
        }
    }
};

// These errors all mean "no such file" to the callers, so a malformed name or an unreachable
// network path is reported missing rather than failed.
bool is_missing(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
           error == ERROR_INVALID_NAME || error == ERROR_BAD_NETPATH;
}

}  // namespace

FileReadStatus read_regular_file(const char* path, size_t max_bytes, std::string& bytes,
                                 std::string& reason) {
    bytes.clear();
    reason.clear();
    std::wstring wide;
    // A path that cannot be widened, or that widens to nothing, is reported as missing.
    if (!widen_utf8(path, wide) || wide.empty()) {
        return fail(FILE_READ_MISSING, files_detail::MISSING_PHRASE, bytes, reason);
    }
    // Judge the name before opening it: opening a device (CON, COM1, a
    // named pipe) may take it over or wait.
    if (names_a_device(wide)) {
        return fail(FILE_READ_NOT_REGULAR, files_detail::NOT_REGULAR_PHRASE, bytes, reason);
    }
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if (is_missing(error)) {
            return fail(FILE_READ_MISSING, files_detail::MISSING_PHRASE, bytes, reason);
        }
        return fail(FILE_READ_FAILED, system_words(error), bytes, reason);
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return fail(FILE_READ_NOT_REGULAR, files_detail::FOLDER_PHRASE, bytes, reason);
    }
    // Others may read, write, rename or delete it meanwhile, as on POSIX.
    Handle file;
    file.h = CreateFileW(wide.c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file.h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (is_missing(error)) {
            return fail(FILE_READ_MISSING, files_detail::MISSING_PHRASE, bytes, reason);
        }
        return fail(FILE_READ_FAILED, system_words(error), bytes, reason);
    }
    // What was opened is what is judged: a file on a disk, not a folder.
    BY_HANDLE_FILE_INFORMATION info{};
    // A pipe or character device that the name check let through is refused here, after opening
    // but before any read.
    if (GetFileType(file.h) != FILE_TYPE_DISK) {
        return fail(FILE_READ_NOT_REGULAR, files_detail::NOT_REGULAR_PHRASE, bytes, reason);
    }
    if (!GetFileInformationByHandle(file.h, &info)) {
        return fail(FILE_READ_FAILED, system_words(GetLastError()), bytes, reason);
    }
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return fail(FILE_READ_NOT_REGULAR, files_detail::FOLDER_PHRASE, bytes, reason);
    }
    // Up to one byte past the limit: only what is read counts.
    char chunk[65536];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.h, chunk, sizeof chunk, &got, nullptr)) {
            return fail(FILE_READ_FAILED, system_words(GetLastError()), bytes, reason);
        }
        if (got == 0) {
            break;
        }
        bytes.append(chunk, got);
        // The check runs after each append: with a limit of 10, an 11-byte file gives one read of
        // 11, so it is too large; a 10-byte file reads 10 then 0, so it is OK.
        if (bytes.size() > max_bytes) {
            return fail(FILE_READ_TOO_LARGE, size_phrase(max_bytes), bytes, reason);
        }
    }
    return FILE_READ_OK;
}

bool name_is_taken(const char* path) {
    std::wstring wide;
    if (!widen_utf8(path, wide) || wide.empty()) {
        return false;
    }
    if (GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES) {
        return true;
    }
    const DWORD error = GetLastError();
    // Any other failure, such as access denied, counts as taken so that reading reports it; a name
    // that is too long counts as no file.
    return !is_missing(error) && error != ERROR_FILENAME_EXCED_RANGE && error != ERROR_DIRECTORY;
}

void find_data_beside_program() {
    // The relative "dat" is looked up in the working folder; when it is a folder there, nothing
    // changes.
    const DWORD here = GetFileAttributesW(L"dat");
    if (here != INVALID_FILE_ATTRIBUTES && (here & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return;
    }
    // The program's own path, however long.
    std::wstring program(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size()));
        if (length == 0) {
            return;
        }
        // A length equal to the buffer size means the path was cut short, so the buffer doubles
        // from MAX_PATH and the call is repeated.
        if (length < program.size()) {
            program.resize(length);
            break;
        }
        // Gives up once the buffer has reached 32768 characters.
        if (program.size() >= 32768) {
            return;
        }
        program.resize(program.size() * 2);
    }
    const size_t slash = program.find_last_of(L"\\/");
    if (slash == std::wstring::npos) {
        return;
    }
    program.resize(slash);
    const DWORD beside = GetFileAttributesW((program + L"\\dat").c_str());
    if (beside != INVALID_FILE_ATTRIBUTES && (beside & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        // If this fails, the working folder stays where it was.
        SetCurrentDirectoryW(program.c_str());
    }
}
