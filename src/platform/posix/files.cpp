#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "platform/files.h"

namespace {

FileKind kind_of(const struct stat& status) {
    if (S_ISREG(status.st_mode)) {
        return FILE_KIND_REGULAR;
    }
    if (S_ISDIR(status.st_mode)) {
        return FILE_KIND_FOLDER;
    }
    if (S_ISFIFO(status.st_mode)) {
        return FILE_KIND_FIFO;
    }
    if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) {
        return FILE_KIND_DEVICE;
    }
    if (S_ISSOCK(status.st_mode)) {
        return FILE_KIND_SOCKET;
    }
    return FILE_KIND_OTHER;
}

std::FILE* refuse(FileOpenFailure& failure, FileReadStatus status, FileKind kind, int error) {
    failure.status = status;
    failure.kind = kind;
    failure.error = error;
    failure.words = error != 0 ? std::strerror(error) : "";
    return nullptr;
}

std::FILE* system_failure(FileOpenFailure& failure, int error) {
    const bool missing = error == ENOENT || error == ENOTDIR;
    return refuse(failure, missing ? FILE_READ_MISSING : FILE_READ_FAILED, FILE_KIND_REGULAR,
                  error);
}

}  // namespace

std::FILE* open_regular_file(const char* path, FileOpenFailure& failure) {
    failure = FileOpenFailure{};
    // The stat before the open keeps devices from being opened at all.
    struct stat status {};
    if (stat(path, &status) != 0) {
        return system_failure(failure, errno);
    }
    if (!S_ISREG(status.st_mode)) {
        return refuse(failure, FILE_READ_NOT_REGULAR, kind_of(status), 0);
    }
    // O_NONBLOCK: a FIFO put in the file's place meanwhile would otherwise
    // wait for a writer forever. O_NOCTTY: a terminal must not become ours.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return system_failure(failure, errno);
    }
    // What was opened is what is judged.
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        const int error = errno;
        ::close(fd);
        return S_ISREG(status.st_mode) ? system_failure(failure, error)
                                       : refuse(failure, FILE_READ_NOT_REGULAR, kind_of(status), 0);
    }
    // A regular file never blocks; clearing the flag only keeps the stream
    // ordinary. Reading works either way, so a failure here is no failure.
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) {
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    std::FILE* file = fdopen(fd, "rb");
    if (file == nullptr) {
        const int error = errno;
        ::close(fd);
        return system_failure(failure, error);
    }
    return file;
}

bool name_is_taken(const char* path) {
    struct stat status {};
    return lstat(path, &status) == 0 ||
           (errno != ENOENT && errno != ENOTDIR && errno != ENAMETOOLONG);
}

void find_data_beside_program() {}

std::string program_folder() {
    // Linux names the executable's resolved path here; other systems have
    // no such link, and their programs then look in the working folder only.
    std::string path(PATH_MAX, '\0');
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0 || static_cast<size_t>(length) >= path.size()) {
        return "";
    }
    path.resize(static_cast<size_t>(length));
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || path[0] != '/') {
        return "";
    }
    return path.substr(0, slash);
}
