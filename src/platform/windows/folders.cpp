/*
 * Provides the folder services on Windows. Each one converts its UTF-8 path to UTF-16 for the
 * Win32 call and converts results back. Failures are turned into words by system_words.
 */
#include <windows.h>

#include <cwchar>
#include <string>

#include "platform/folders.h"
#include "platform/windows/win32_text.h"

// Expects folder to be non-null. An empty name or one that does not convert is reported as
// missing.
FolderStatus enter_folder(const char* folder, std::string& words) {
    words.clear();
    std::wstring wide;
    if (folder[0] == '\0' || !widen_utf8(folder, wide) || wide.empty()) {
        return FOLDER_MISSING;
    }
    if (SetCurrentDirectoryW(wide.c_str()) != 0) {
        return FOLDER_OK;
    }
    const DWORD error = GetLastError();
    // Judged by what is there rather than by the error alone: Windows says
    // "invalid name" for a file, as for a name that cannot be.
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD missing = GetLastError();
        if (missing == ERROR_FILE_NOT_FOUND || missing == ERROR_PATH_NOT_FOUND ||
            missing == ERROR_INVALID_NAME) {
            return FOLDER_MISSING;
        }
    } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return FOLDER_NOT_FOLDER;
    }
    // The words come from the error of the failed change of folder, not from the attribute lookup.
    words = system_words(error);
    return FOLDER_FAILED;
}

bool make_private_folder(const std::string& folder, std::string& words) {
    std::wstring wide;
    if (!widen_utf8(folder.c_str(), wide) || wide.empty()) {
        words = "not a valid folder name";
        return false;
    }
    // The folder's owner keeps it private, as the user's own folders are.
    if (CreateDirectoryW(wide.c_str(), nullptr) == 0) {
        const DWORD error = GetLastError();
        // A name that already exists counts as success.
        if (error != ERROR_ALREADY_EXISTS) {
            words = system_words(error);
            return false;
        }
    }
    return true;
}

// Returns false when the name is not valid UTF-8 or the variable is not set. A variable set to
// nothing gives true and an empty value.
bool environment_value(const char* name, std::string& value) {
    std::wstring wide_name;
    if (!widen_utf8(name, wide_name)) {
        return false;
    }
    const wchar_t* wide = _wgetenv(wide_name.c_str());
    if (wide == nullptr) {
        return false;
    }
    value = narrow_utf16(wide, std::wcslen(wide));
    return true;
}

std::string absolute_path(const std::string& path) {
    std::wstring wide;
    if (!widen_utf8(path.c_str(), wide) || wide.empty()) {
        // The path comes back unchanged when it cannot be converted or full_path_of gives nothing.
        return path;
    }
    const std::wstring full = full_path_of(wide);
    return full.empty() ? path : narrow_utf16(full.c_str(), full.size());
}
