#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files.h"
#include "platform/files_common.h"

using files_detail::fail;
using files_detail::size_phrase;

FileReadStatus read_regular_file(const char* path, size_t max_bytes, std::string& bytes,
                                 std::string& reason) {
    bytes.clear();
    reason.clear();
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a
    // writer forever. O_NOCTTY: a terminal named here must not become ours.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) {
            return fail(FILE_READ_MISSING, files_detail::MISSING_PHRASE, bytes, reason);
        }
        return fail(FILE_READ_FAILED, std::strerror(error), bytes, reason);
    }
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        const int error = errno;
        close(fd);
        return fail(FILE_READ_FAILED, std::strerror(error), bytes, reason);
    }
    if (!S_ISREG(info.st_mode)) {
        close(fd);
        return fail(
            FILE_READ_NOT_REGULAR,
            S_ISDIR(info.st_mode) ? files_detail::FOLDER_PHRASE : files_detail::NOT_REGULAR_PHRASE,
            bytes, reason);
    }
    // Read up to one byte past the limit: the size in the inode may change
    // while we read, and only what is read counts.
    char chunk[65536];
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int error = errno;
            close(fd);
            return fail(FILE_READ_FAILED, std::strerror(error), bytes, reason);
        }
        if (got == 0) {
            break;
        }
        bytes.append(chunk, static_cast<size_t>(got));
        if (bytes.size() > max_bytes) {
            close(fd);
            return fail(FILE_READ_TOO_LARGE, size_phrase(max_bytes), bytes, reason);
        }
    }
    close(fd);
    return FILE_READ_OK;
}

bool name_is_taken(const char* path) {
    struct stat status {};
    return lstat(path, &status) == 0 ||
           (errno != ENOENT && errno != ENOTDIR && errno != ENAMETOOLONG);
}

void find_data_beside_program() {}
