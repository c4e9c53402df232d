/*
 * Converts text between UTF-8 and the UTF-16 of the Win32 wide functions, turns GetLastError codes
 * into one-line messages, and tells device names from file names. widen_utf8 and narrow_utf16 each
 * ask the API for the size first and convert in a second call. system_words passes
 * FormatMessageW's text through narrow_utf16, and names_a_device resolves its path through
 * full_path_of. The functions keep no state and can be called in any order.
 */
#include "platform/windows/win32_text.h"

#include <windows.h>

#include <cstring>

bool widen_utf8(const char* text, std::wstring& wide) {
    wide.clear();
    const size_t length = std::strlen(text);
    // Empty text succeeds at once with `wide` empty.
    if (length == 0) {
        return true;
    }
    if (length > 32767) {  // the longest path Windows takes at all
        return false;
    }
    // The cast to int is in range because of the check above. Passing the length leaves the
    // terminator out of both count and output: "é" (two bytes) needs 1 wide character.
    const int size = static_cast<int>(length);
    const int needed = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, size, nullptr, 0);
    // With MB_ERR_INVALID_CHARS, invalid UTF-8 makes the measuring call return 0, which becomes
    // false.
    if (needed <= 0) {
        return false;
    }
    wide.resize(static_cast<size_t>(needed));
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, size, wide.data(), needed) ==
           needed;
}

std::string narrow_utf16(const wchar_t* text, size_t length) {
    // Empty or over-long text gives "", the same as a failed conversion, so a caller cannot tell
    // them apart.
    if (length == 0 || length > 32767) {
        return std::string();
    }
    const int size = static_cast<int>(length);
    // The first call only measures; the string is then sized to exactly that many bytes, with no
    // terminator counted.
    const int needed = WideCharToMultiByte(CP_UTF8, 0, text, size, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) {
        return std::string();
    }
    std::string narrow(static_cast<size_t>(needed), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, size, narrow.data(), needed, nullptr, nullptr);
    return narrow;
}

std::string system_words(uint32_t error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return "No such file or directory";
        case ERROR_ACCESS_DENIED:
            return "Permission denied";
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return "No space left on device";
        case ERROR_FILENAME_EXCED_RANGE:
            return "File name too long";
        case ERROR_INVALID_NAME:
            return "Invalid argument";
        default:
            break;
    }
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address
    // through the pointer passed, hence the cast of &buffer; LocalFree below releases it.
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
        reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string words;
    if (length > 0 && buffer != nullptr) {
        words = narrow_utf16(buffer, length);
    }
    if (buffer != nullptr) {
        LocalFree(buffer);
    }
    // Strips the line end and full stop that end a system message: "Text.\r\n" becomes "Text".
    while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == '.' ||
                              words.back() == ' ')) {
        words.pop_back();
    }
    // No message, or one made only of those characters, falls back to "system error N" with the
    // code in decimal.
    if (words.empty()) {
        words = "system error " + std::to_string(error);
    }
    return words;
}

std::wstring full_path_of(const std::wstring& path) {
    // Asked with no buffer, GetFullPathNameW returns the size needed including the terminator. The
    // second call returns the length without it when the buffer was large enough; any other result
    // leaves the path empty.
    const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0) {
        return std::wstring();
    }
    std::wstring full(needed, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
    full.resize(length < needed ? length : 0);
    return full;
}

bool names_a_device(const std::wstring& path) {
    // A starts-with test on the resolved path; a path that cannot be resolved gives "" and so
    // names no device.
    return full_path_of(path).rfind(L"\\\\.\\", 0) == 0;
}

bool names_a_device_meant_as_file(const std::wstring& path) {
    if (path.rfind(L"\\\\.\\", 0) == 0 || path.rfind(L"\\\\?\\", 0) == 0) {
        return false;
    }
    // The last name follows the last backslash, slash or drive colon. Its part before the first
    // dot, with trailing blanks cut and ASCII letters upper-cased, is compared: "pics\com1.gif"
    // gives "COM1", true; "Aux .png" gives "AUX", true.
    const size_t separator = path.find_last_of(L"\\/:");
    std::wstring name = path.substr(separator == std::wstring::npos ? 0 : separator + 1);
    const size_t dot = name.find(L'.');
    if (separator == std::wstring::npos && dot == std::wstring::npos) {
        return false;  // the bare name: the device itself
    }
    name = name.substr(0, dot);
    while (!name.empty() && name.back() == L' ') {
        name.pop_back();
    }
    for (wchar_t& c : name) {
        if (c >= L'a' && c <= L'z') {
            c = static_cast<wchar_t>(c - L'a' + L'A');
        }
    }
    for (const wchar_t* reserved : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"}) {
        if (name == reserved) {
            return true;
        }
    }
    // COM and LPT with a digit, the superscripts 1, 2 and 3 included.
    const bool port =
        name.size() == 4 && (name.rfind(L"COM", 0) == 0 || name.rfind(L"LPT", 0) == 0);
    // A name that is not a four-letter COM or LPT name leaves the digit as L'\0', which none of
    // the tests below accepts.
    const wchar_t digit = port ? name[3] : L'\0';
    return (digit >= L'0' && digit <= L'9') || digit == L'\u00b9' || digit == L'\u00b2' ||
           digit == L'\u00b3';
}
