// The Windows side of output_file.h, through the Win32 API: the temporary
// file is created beside the target with CreateFileW (CREATE_NEW, so that
// nothing is ever overwritten by accident) and put in the target's place
// with MoveFileExW (MOVEFILE_REPLACE_EXISTING), or ReplaceFileW when the
// target exists, which keeps its attributes and security. A target that is
// no file on a disk (a device such as NUL or CON, a pipe) is written
// straight to; nothing the tool did not create is removed.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstring>

#include "output_file.h"
#include "platform/win32_text.h"

namespace {

std::string folder_of(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

std::string name_of(const std::string& path) {
    const size_t slash = path.find_last_of("/\\:");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A C stream over a Win32 handle; the stream owns the handle afterwards.
std::FILE* stream_of(HANDLE handle) {
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        return nullptr;
    }
    std::FILE* file = _fdopen(fd, "wb");
    if (file == nullptr) {
        _close(fd);
    }
    return file;
}

void remove_file(const std::string& path) {
    std::wstring wide;
    if (widen_utf8(path.c_str(), wide)) {
        DeleteFileW(wide.c_str());
    }
}

}  // namespace

bool output_open(OutputFile& out, const std::string& path, std::string& error) {
    out = OutputFile{};
    out.target = path;
    if (path == "-") {
        out.file = stdout;
        out.is_stdout = true;
        return true;
    }
    std::wstring wide;
    if (!widen_utf8(path.c_str(), wide) || wide.empty()) {
        error = "Invalid argument";
        return false;
    }
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        error = "Is a directory";
        return false;
    }
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        // Open what is there without changing it, to learn whether it is a
        // file on a disk; a device or a pipe takes the bytes as they come.
        HANDLE handle = CreateFileW(wide.c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            error = system_words(GetLastError());
            return false;
        }
        if (GetFileType(handle) != FILE_TYPE_DISK) {
            out.file = stream_of(handle);
            if (out.file == nullptr) {
                error = std::strerror(errno);
                return false;
            }
            return true;
        }
        CloseHandle(handle);
    }
    // A fresh temporary name beside the target, made without overwriting.
    const std::string folder = folder_of(path);
    const std::string name = name_of(path);
    for (uint32_t attempt = 0; attempt < 100; ++attempt) {
        const std::string temporary = folder + "\\." + name + ".tmp-" +
                                      std::to_string(GetCurrentProcessId()) + "-" +
                                      std::to_string(GetTickCount64() % 1000000 + attempt);
        std::wstring wide_temporary;
        if (!widen_utf8(temporary.c_str(), wide_temporary)) {
            error = "Invalid argument";
            return false;
        }
        HANDLE handle = CreateFileW(wide_temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD failure = GetLastError();
            if (failure == ERROR_FILE_EXISTS || failure == ERROR_ALREADY_EXISTS) {
                continue;
            }
            error = system_words(failure);
            return false;
        }
        out.file = stream_of(handle);
        if (out.file == nullptr) {
            error = std::strerror(errno);
            remove_file(temporary);
            return false;
        }
        out.temporary = temporary;
        return true;
    }
    error = "cannot make a temporary file";
    return false;
}

bool output_commit(OutputFile& out, std::string& error) {
    if (out.file == nullptr) {
        error = "not open";
        return false;
    }
    errno = 0;
    bool ok = std::fflush(out.file) == 0 && std::ferror(out.file) == 0;
    std::string failure = errno != 0 ? std::strerror(errno) : "write error";
    if (!out.is_stdout) {
        if (std::fclose(out.file) != 0 && ok) {
            ok = false;
            failure = std::strerror(errno);
        }
    }
    out.file = nullptr;
    if (ok && !out.temporary.empty()) {
        std::wstring from;
        std::wstring to;
        widen_utf8(out.temporary.c_str(), from);
        widen_utf8(out.target.c_str(), to);
        // ReplaceFileW keeps the replaced file's attributes; it needs the
        // target to exist, which MoveFileExW does not.
        bool moved = ReplaceFileW(to.c_str(), from.c_str(), nullptr,
                                  REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0;
        if (!moved) {
            moved = MoveFileExW(from.c_str(), to.c_str(),
                                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
        }
        if (!moved) {
            ok = false;
            failure = system_words(GetLastError());
        }
    }
    if (!ok) {
        error = failure;
        if (!out.temporary.empty()) {
            remove_file(out.temporary);
        }
    }
    out.temporary.clear();
    return ok;
}

void output_abandon(OutputFile& out) {
    if (out.file != nullptr && !out.is_stdout) {
        std::fclose(out.file);
    }
    out.file = nullptr;
    if (!out.temporary.empty()) {
        remove_file(out.temporary);
        out.temporary.clear();
    }
}

bool write_output(const std::string& path, const std::string& bytes, std::string& error) {
    OutputFile out;
    if (!output_open(out, path, error)) {
        return false;
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), out.file) != bytes.size()) {
        error = std::strerror(errno);
        output_abandon(out);
        return false;
    }
    return output_commit(out, error);
}
