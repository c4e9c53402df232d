// The readers over open_regular_file: the same on every system.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/shared/files_common.h"

using files_detail::fail;
using files_detail::size_phrase;

namespace {

// Appends what stream holds, up to one byte past max_bytes: a size the
// system reports may change while we read, and only what is read counts.
FileReadStatus read_stream(std::FILE* stream, size_t max_bytes, std::string& bytes,
                           std::string& reason) {
    std::array<char, 65536> chunk{};
    for (;;) {
        errno = 0;
        const size_t got = std::fread(chunk.data(), 1, chunk.size(), stream);
        bytes.append(chunk.data(), got);
        if (bytes.size() > max_bytes) {
            return fail(FILE_READ_TOO_LARGE, size_phrase(max_bytes), bytes, reason);
        }
        if (got < chunk.size()) {
            if (std::ferror(stream) != 0) {
                return fail(FILE_READ_FAILED, errno != 0 ? std::strerror(errno) : "read error",
                            bytes, reason);
            }
            return FILE_READ_OK;
        }
    }
}

// True when `folder` ("" for the working one) holds a folder called dat.
bool holds_dat(const std::string& folder) {
    const std::string dat = folder.empty() ? std::string("dat") : folder + PATH_SEPARATOR + "dat";
    FileOpenFailure failure;
    if (std::FILE* file = open_regular_file(dat.c_str(), failure)) {
        (void)std::fclose(file);  // a file called dat, opened for reading
        return false;
    }
    return failure.status == FILE_READ_NOT_REGULAR && failure.kind == FILE_KIND_FOLDER;
}

// `folder` followed by the names of `relative`, each ".." taking a name off
// instead: "/usr/bin" and "../share/carblast" give "/usr/share/carblast",
// which is what messages then show. A ".." never takes off the root.
std::string joined(std::string folder, std::string_view relative) {
    while (!relative.empty()) {
        const size_t end = std::min(relative.find_first_of(PATH_SEPARATORS), relative.size());
        const std::string_view name = relative.substr(0, end);
        relative.remove_prefix(std::min(end + 1, relative.size()));
        if (name.empty() || name == ".") {
            continue;
        }
        if (name == "..") {
            const size_t last = folder.find_last_of(PATH_SEPARATORS);
            if (last != std::string::npos && last > 0 && folder[last - 1] != ':') {
                folder.resize(last);
            } else if (last != std::string::npos) {
                folder.resize(last + 1);  // the root ("/", "C:\") stays
            }
            continue;
        }
        if (folder.empty() || PATH_SEPARATORS.find(folder.back()) == std::string_view::npos) {
            folder += PATH_SEPARATOR;
        }
        folder += name;
    }
    return folder;
}

}  // namespace

std::string data_folder_from_program(const char* from_program) {
    if (holds_dat("")) {
        return "";
    }
    const std::string program = program_folder();
    if (program.empty()) {
        return "";
    }
    std::string folder = joined(program, from_program);
    return holds_dat(folder) ? folder : "";
}

FileReadStatus read_regular_file(const char* path, size_t max_bytes, std::string& bytes,
                                 std::string& reason) {
    bytes.clear();
    reason.clear();
    FileOpenFailure failure;
    std::FILE* file = open_regular_file(path, failure);
    if (file == nullptr) {
        switch (failure.status) {
            case FILE_READ_MISSING:
                return fail(FILE_READ_MISSING, files_detail::MISSING_PHRASE, bytes, reason);
            case FILE_READ_NOT_REGULAR:
                return fail(FILE_READ_NOT_REGULAR,
                            failure.kind == FILE_KIND_FOLDER ? files_detail::FOLDER_PHRASE
                                                             : files_detail::NOT_REGULAR_PHRASE,
                            bytes, reason);
            default:
                return fail(FILE_READ_FAILED, failure.words, bytes, reason);
        }
    }
    const FileReadStatus status = read_stream(file, max_bytes, bytes, reason);
    (void)std::fclose(file);  // opened for reading: its close loses nothing
    return status;
}

FileReadStatus read_standard_input(size_t max_bytes, std::string& bytes, std::string& reason) {
    bytes.clear();
    reason.clear();
    return read_stream(stdin, max_bytes, bytes, reason);
}
