// The readers over open_regular_file: the same on every system.
#include <array>
#include <cerrno>
#include <cstring>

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

}  // namespace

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
