// The Windows side of output_file.h, through the Win32 API. What a path
// names is judged by its handle: a file on a disk is replaced (a temporary
// file made beside it with CREATE_NEW, put in its place by ReplaceFileW,
// which keeps the replaced file's attributes and security, or by
// MoveFileExW when there is none yet), a read-only one staying read-only;
// a name Windows keeps for a device but with an extension or a folder
// (aux.png, nul.txt, pics\\con.dat) is refused, as the person meant a file;
// anything else (NUL, \\.\NUL, a pipe) is written through. A link is followed to the file it names,
// which is replaced and the link kept. Ctrl+C, Ctrl+Break and closing the console remove the
// temporary files before the process ends.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/output_file.h"
#include "platform/shared/output_file_system.h"
#include "platform/windows/win32_text.h"

namespace {

std::wstring wide_of(const std::string& path) {
    std::wstring wide;
    widen_utf8(path.c_str(), wide);
    return wide;
}

std::string narrow_of(const std::wstring& path) {
    return narrow_utf16(path.c_str(), path.size());
}

// The path of the file an open handle names, links followed.
std::wstring final_path(HANDLE handle, const std::wstring& fallback) {
    std::wstring path(MAX_PATH, L'\0');
    DWORD length = GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                             FILE_NAME_NORMALIZED);
    if (length >= path.size()) {
        path.resize(length + 1);
        length = GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                           FILE_NAME_NORMALIZED);
    }
    if (length == 0 || length >= path.size()) {
        return fallback;
    }
    path.resize(length);
    return path;
}

void split_path(const std::wstring& path, std::wstring& folder, std::wstring& name) {
    const size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos) {
        folder = L".";
        name = path;
    } else {
        folder = path.substr(0, slash + 1);
        name = path.substr(slash + 1);
    }
}

}  // namespace

// A file on a disk, or a name not taken yet, is replaced; anything else is
// opened as it is.
OutputTarget output_inspect(const std::string& path) {
    OutputTarget target;
    if (path == "-") {
        target.kind = OUTPUT_STDOUT;
        return target;
    }
    std::wstring wide;
    if (!widen_utf8(path.c_str(), wide) || wide.empty()) {
        target.error = "not a valid file name";
        return target;
    }
    // Departure: refused rather than written through; the person meant a file.
    if (names_a_device_meant_as_file(wide)) {
        target.error = "a name Windows keeps for a device";
        return target;
    }
    std::wstring full = full_path_of(wide);
    if (full.empty()) {
        full = wide;
    }
    target.path = narrow_of(full);
    // A bare device name (NUL, CON, COM1) resolves to \\.\NAME, as does a
    // path in the device namespace: written through.
    if (names_a_device(wide)) {
        target.kind = OUTPUT_THROUGH;
        return target;
    }
    std::wstring folder;
    std::wstring name;
    split_path(full, folder, name);
    if (name.empty() || name == L"." || name == L"..") {
        target.error = "a folder, not a file";
        return target;
    }
    const DWORD folder_attributes = GetFileAttributesW(folder.c_str());
    if (folder_attributes == INVALID_FILE_ATTRIBUTES ||
        (folder_attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        target.error = "no such folder";
        return target;
    }
    // Opened for its attributes only: nothing about it changes, a pipe
    // is not taken from its reader.
    HANDLE handle = CreateFileW(full.c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            target.kind = OUTPUT_REPLACE;  // a new file
            return target;
        }
        target.error = system_words(error);
        return target;
    }
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        target.kind = OUTPUT_THROUGH;
        return target;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    target.exists = GetFileInformationByHandle(handle, &info) != 0;
    if (target.exists && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        CloseHandle(handle);
        target.error = "a folder, not a file";
        return target;
    }
    if (target.exists) {
        target.volume = info.dwVolumeSerialNumber;
        target.index = (static_cast<uint64_t>(info.nFileIndexHigh) << 32U) | info.nFileIndexLow;
        target.regular = true;
    }
    target.path = narrow_of(final_path(handle, full));
    CloseHandle(handle);
    target.kind = OUTPUT_REPLACE;
    return target;
}

namespace {

// ---- temporary files removed when the console ends the process ----

constexpr int32_t GUARD_SLOTS = 8;  // outputs open at once

struct Guard {
    std::atomic<bool> used{false};
    std::array<wchar_t, 32768> path{};
};

Guard guards[GUARD_SLOTS];
std::mutex guard_lock;  // held while a temporary file is made and listed, or struck off
std::once_flag handler_installed;

// Runs on a thread of its own that the system starts; returning FALSE lets
// the next handler (the default one) end the process.
BOOL WINAPI remove_temporaries(DWORD /*event*/) {
    const std::lock_guard<std::mutex> held(guard_lock);
    for (Guard& guard : guards) {
        if (guard.used) {
            DeleteFileW(guard.path.data());
        }
    }
    return FALSE;
}

int32_t take_guard(const std::wstring& path) {
    for (int32_t slot = 0; slot < GUARD_SLOTS; ++slot) {
        Guard& guard = guards[slot];
        if (!guard.used && path.size() < guard.path.size()) {
            std::memcpy(guard.path.data(), path.c_str(), (path.size() + 1) * sizeof(wchar_t));
            guard.used = true;
            return slot;
        }
    }
    return -1;
}

void release_guard(int32_t& slot) {
    if (slot >= 0) {
        guards[slot].used = false;
        slot = -1;
    }
}

// A C stream over a handle; the stream owns the handle afterwards, or it
// is closed on failure.
bool stream_of(HANDLE handle, OutputFile& out, std::string& error) {
    const int descriptor =
        _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (descriptor < 0) {
        error = errno_words(errno);
        CloseHandle(handle);
        return false;
    }
    out.file = _fdopen(descriptor, "wb");
    if (out.file == nullptr) {
        error = errno_words(errno);
        _close(descriptor);
        return false;
    }
    return true;
}

}  // namespace

void output_prepare_stdout() {
    // The bytes as they are: no line ends added to a picture.
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
}

bool output_open_through(const OutputTarget& target, OutputFile& out, std::string& error) {
    // OPEN_EXISTING: nothing is created or truncated.
    HANDLE handle = CreateFileW(wide_of(target.path).c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = system_words(GetLastError());
        return false;
    }
    if (GetFileType(handle) == FILE_TYPE_DISK) {
        CloseHandle(handle);
        error = "it changed while it was being opened";
        return false;
    }
    return stream_of(handle, out, error);
}

bool output_open_temporary(const OutputTarget& target, OutputFile& out, std::string& error) {
    std::call_once(handler_installed, [] { SetConsoleCtrlHandler(remove_temporaries, TRUE); });
    std::wstring folder;
    std::wstring name;
    split_path(wide_of(target.path), folder, name);
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    uint64_t seed = static_cast<uint64_t>(counter.QuadPart) ^ GetCurrentProcessId();
    const std::lock_guard<std::mutex> held(guard_lock);
    for (int32_t attempt = 0; attempt < 100; ++attempt) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        const std::wstring temporary =
            folder + L"." + name + L".tmp-" + std::to_wstring((seed >> 33) % 1000000);
        // CREATE_NEW: a name that is taken, a link included, is never opened.
        HANDLE handle = CreateFileW(temporary.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD failure = GetLastError();
            if (failure == ERROR_FILE_EXISTS || failure == ERROR_ALREADY_EXISTS) {
                continue;
            }
            error = "cannot make a temporary file in its folder: " + system_words(failure);
            return false;
        }
        out.guard = take_guard(temporary);
        if (out.guard < 0) {
            CloseHandle(handle);
            DeleteFileW(temporary.c_str());
            error = "too many outputs open at once";
            return false;
        }
        out.temporary = narrow_of(temporary);
        if (!stream_of(handle, out, error)) {
            DeleteFileW(temporary.c_str());
            release_guard(out.guard);
            out.temporary.clear();
            return false;
        }
        return true;
    }
    error = "cannot make a temporary file in its folder";
    return false;
}

// ---- ending ----

std::string output_sync(std::FILE* file) {
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    return FlushFileBuffers(handle) ? std::string() : system_words(GetLastError());
}

std::string output_put_in_place(OutputFile& out) {
    const std::wstring from = wide_of(out.temporary);
    const std::wstring to = wide_of(out.target);
    const std::lock_guard<std::mutex> held(guard_lock);
    // keepreadonly: a read-only file is replaced and the new one is
    // read-only too, as a POSIX rename keeps a replaced file's mode. The
    // attribute would stop the replacing (or, where the system replaces it
    // anyway, be lost), so it comes off the old file first and goes onto
    // the new one after; put back on the old one when the replacing fails.
    const DWORD attributes = GetFileAttributesW(to.c_str());
    const bool read_only =
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    if (read_only) {
        SetFileAttributesW(to.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    }
    bool moved = attributes != INVALID_FILE_ATTRIBUTES &&
                 ReplaceFileW(to.c_str(), from.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                              nullptr, nullptr) != 0;
    if (!moved) {
        moved = MoveFileExW(from.c_str(), to.c_str(),
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    }
    if (!moved) {
        const DWORD error = GetLastError();
        if (read_only) {
            SetFileAttributesW(to.c_str(), attributes);
        }
        return system_words(error);
    }
    if (read_only) {
        const DWORD now = GetFileAttributesW(to.c_str());
        if (now != INVALID_FILE_ATTRIBUTES) {
            SetFileAttributesW(to.c_str(), now | FILE_ATTRIBUTE_READONLY);
        }
    }
    release_guard(out.guard);
    out.temporary.clear();
    return std::string();
}

void output_remove_temporary(OutputFile& out) {
    const std::wstring wide = wide_of(out.temporary);
    const std::lock_guard<std::mutex> held(guard_lock);
    DeleteFileW(wide.c_str());
    release_guard(out.guard);
    out.temporary.clear();
}

// ---- comparing ----

bool output_input_identity(const std::string& path, OutputTarget& identity) {
    identity = output_inspect(path);
    return identity.error.empty() && identity.exists;
}

// Windows's names are the same whatever their case.
bool output_same_new_name(const std::string& first, const std::string& second) {
    const std::wstring a = wide_of(first);
    const std::wstring b = wide_of(second);
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}
