// The Windows side of output_file.h, through the Win32 API. What a path
// names is judged by its handle: a file on a disk is replaced (a temporary
// file made beside it with CREATE_NEW, put in its place by ReplaceFileW,
// which keeps the replaced file's attributes and security, or by
// MoveFileExW when there is none yet); anything else (NUL, CON, a pipe) is
// written through. A link is followed to the file it names, which is
// replaced and the link kept. Ctrl+C, Ctrl+Break and closing the console
// remove the temporary files before the process ends.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/output_file.h"
#include "platform/win32_text.h"

namespace {

enum TargetKind : int32_t {
    TARGET_STDOUT,   // "-"
    TARGET_STREAM,   // not a file on a disk: opened as it is
    TARGET_REPLACE,  // a file on a disk, or a name not taken yet
};

struct Target {
    TargetKind kind = TARGET_REPLACE;
    std::wstring path;  // the full path: what to open, or what to replace
    bool exists = false;
    BY_HANDLE_FILE_INFORMATION info{};  // when `exists`: the file's identity
    std::string error;                  // not "": the path cannot be an output, and why
};

std::string errno_words(int error) {
    return error != 0 ? std::strerror(error) : "an unknown error";
}

std::wstring full_path(const std::wstring& path) {
    const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0) {
        return path;
    }
    std::wstring full(needed, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
    full.resize(length < needed ? length : 0);
    return full.empty() ? path : full;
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

Target inspect(const std::string& path) {
    Target target;
    if (path == "-") {
        target.kind = TARGET_STDOUT;
        return target;
    }
    std::wstring wide;
    if (!widen_utf8(path.c_str(), wide) || wide.empty()) {
        target.error = "not a valid file name";
        return target;
    }
    target.path = full_path(wide);
    // A device name (NUL, CON, COM1) resolves to \\.\NAME: written through.
    if (names_a_device(wide)) {
        target.kind = TARGET_STREAM;
        return target;
    }
    std::wstring folder;
    std::wstring name;
    split_path(target.path, folder, name);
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
    HANDLE handle = CreateFileW(target.path.c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            target.kind = TARGET_REPLACE;  // a new file
            return target;
        }
        target.error = system_words(error);
        return target;
    }
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        target.kind = TARGET_STREAM;
        return target;
    }
    target.exists = GetFileInformationByHandle(handle, &target.info) != 0;
    if (target.exists && (target.info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        CloseHandle(handle);
        target.error = "a folder, not a file";
        return target;
    }
    target.path = final_path(handle, target.path);
    CloseHandle(handle);
    target.kind = TARGET_REPLACE;
    return target;
}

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

bool open_through(const Target& target, OutputFile& out, std::string& error) {
    // OPEN_EXISTING: nothing is created or truncated.
    HANDLE handle = CreateFileW(target.path.c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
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

bool open_temporary(const Target& target, OutputFile& out, std::string& error) {
    std::call_once(handler_installed, [] { SetConsoleCtrlHandler(remove_temporaries, TRUE); });
    std::wstring folder;
    std::wstring name;
    split_path(target.path, folder, name);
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
        out.temporary = narrow_utf16(temporary.c_str(), temporary.size());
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

}  // namespace

bool output_open(OutputFile& out, const std::string& path, std::string& error) {
    out = OutputFile{};
    out.target = path;
    const Target target = inspect(path);
    if (!target.error.empty()) {
        error = target.error;
        return false;
    }
    switch (target.kind) {
        case TARGET_STDOUT:
            // The bytes as they are: no line ends added to a picture.
            std::fflush(stdout);
            _setmode(_fileno(stdout), _O_BINARY);
            out.file = stdout;
            out.to_stdout = true;
            return true;
        case TARGET_STREAM:
            return open_through(target, out, error);
        case TARGET_REPLACE:
            out.target = narrow_utf16(target.path.c_str(), target.path.size());
            return open_temporary(target, out, error);
    }
    return false;
}

bool output_write(OutputFile& out, std::string_view bytes) {
    if (out.file == nullptr || !out.failure.empty()) {
        if (out.failure.empty()) {
            out.failure = "the output is not open";
        }
        return false;
    }
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), out.file) != bytes.size()) {
        out.failure = errno_words(errno);
        return false;
    }
    return true;
}

bool output_commit(OutputFile& out, std::string& error) {
    if (out.file == nullptr) {
        error = "the output is not open";
        return false;
    }
    std::string failure = out.failure;
    errno = 0;
    if (failure.empty() && (std::fflush(out.file) != 0 || std::ferror(out.file) != 0)) {
        failure = errno_words(errno);
    }
    if (failure.empty() && !out.temporary.empty()) {
        const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(out.file)));
        if (!FlushFileBuffers(handle)) {
            failure = system_words(GetLastError());
        }
    }
    if (!out.to_stdout) {
        errno = 0;
        if (std::fclose(out.file) != 0 && failure.empty()) {
            failure = errno_words(errno);
        }
    }
    out.file = nullptr;
    if (failure.empty() && !out.temporary.empty()) {
        std::wstring from;
        std::wstring to;
        widen_utf8(out.temporary.c_str(), from);
        widen_utf8(out.target.c_str(), to);
        const std::lock_guard<std::mutex> held(guard_lock);
        bool moved = GetFileAttributesW(to.c_str()) != INVALID_FILE_ATTRIBUTES &&
                     ReplaceFileW(to.c_str(), from.c_str(), nullptr,
                                  REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0;
        if (!moved) {
            moved = MoveFileExW(from.c_str(), to.c_str(),
                                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
        }
        if (!moved) {
            failure = "cannot put it in place: " + system_words(GetLastError());
        } else {
            release_guard(out.guard);
            out.temporary.clear();
        }
    }
    if (!failure.empty()) {
        error = failure;
        output_abandon(out);
        return false;
    }
    return true;
}

void output_abandon(OutputFile& out) {
    if (out.file != nullptr && !out.to_stdout) {
        static_cast<void>(std::fclose(out.file));  // what was written is not wanted
    }
    out.file = nullptr;
    if (!out.temporary.empty()) {
        std::wstring wide;
        widen_utf8(out.temporary.c_str(), wide);
        const std::lock_guard<std::mutex> held(guard_lock);
        DeleteFileW(wide.c_str());
        release_guard(out.guard);
        out.temporary.clear();
    }
}

bool write_output(const std::string& path, std::string_view bytes, std::string& error) {
    OutputFile out;
    if (!output_open(out, path, error)) {
        return false;
    }
    output_write(out, bytes);
    return output_commit(out, error);
}

bool output_clashes(const std::string& output, const std::string& other, bool other_is_input) {
    const Target first = inspect(output);
    if (!first.error.empty()) {
        return false;  // opening it fails and says why
    }
    const auto same_file = [](const Target& a, const Target& b) {
        return a.info.dwVolumeSerialNumber == b.info.dwVolumeSerialNumber &&
               a.info.nFileIndexHigh == b.info.nFileIndexHigh &&
               a.info.nFileIndexLow == b.info.nFileIndexLow;
    };
    const Target second = inspect(other);
    if (!second.error.empty()) {
        return false;
    }
    if (other_is_input) {
        return first.exists && second.exists && same_file(first, second);
    }
    if (first.kind != TARGET_REPLACE && second.kind != TARGET_REPLACE) {
        return false;  // both written through: each gets its bytes
    }
    if (first.exists && second.exists) {
        return same_file(first, second);
    }
    // Names not taken yet: Windows's names are the same whatever their case.
    return !first.exists && !second.exists && first.kind == TARGET_REPLACE &&
           second.kind == TARGET_REPLACE &&
           CompareStringOrdinal(first.path.c_str(), static_cast<int>(first.path.size()),
                                second.path.c_str(), static_cast<int>(second.path.size()),
                                TRUE) == CSTR_EQUAL;
}

bool output_flush_stdout(std::string& error) {
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        error = errno_words(errno);
        return false;
    }
    return true;
}
