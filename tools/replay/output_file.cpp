/*
 * Writes an output so that a regular file is replaced whole or not at all. output_open makes a
 * temporary file beside the target and the caller writes to out.file. output_commit then flushes,
 * closes and renames the temporary file over the target, while output_abandon closes it and
 * unlinks it. Standard output ("-") and an existing non-regular path are written straight to,
 * leaving temporary empty so neither end removes anything. write_output runs that sequence for one
 * buffer.
 */
#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

std::string system_error(int error) {
    return std::strerror(error);
}

// The folder part of a path ("." when it has none) and the last name.
void split_path(const std::string& path, std::string& folder, std::string& name) {
    // The last slash splits the path: "a/b/c.gif" gives "a/b" and "c.gif", "/c.gif" gives "/" and
    // "c.gif", and "c.gif" gives "." and "c.gif".
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        folder = ".";
        name = path;
    } else {
        folder = slash == 0 ? "/" : path.substr(0, slash);
        name = path.substr(slash + 1);
    }
}

// The mode a file created by open(..., 0666) would get.
mode_t created_mode() {
    // umask can only be read by setting it, so it is set to 0 and put back at once; with a mask of
    // 022 the result is 0666 & ~022 = 0644.
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

bool output_open(OutputFile& out, const std::string& path, std::string& error) {
    // Clearing every field first means a temporary name left from an earlier use is never unlinked
    // later.
    out = OutputFile{};
    out.target = path;
    if (path == "-") {
        // is_stdout keeps commit and abandon from closing standard output.
        out.file = stdout;
        out.is_stdout = true;
        return true;
    }
    std::string real = path;
    mode_t mode = created_mode();
    struct stat status {};
    // stat follows links, so a link to a device counts as the device; a path that does not exist
    // skips to the temporary file with the umask-derived mode.
    if (stat(path.c_str(), &status) == 0) {
        if (!S_ISREG(status.st_mode)) {
            // A device or a FIFO takes the bytes as they come; opening it
            // without O_CREAT or O_TRUNC changes nothing else about it.
            const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
            if (fd < 0) {
                error = system_error(errno);
                return false;
            }
            out.file = fdopen(fd, "wb");
            if (out.file == nullptr) {
                error = system_error(errno);
                ::close(fd);
                return false;
            }
            return true;
        }
        // The file replaced keeps its permissions; a link to it is kept and
        // the file it names is replaced.
        mode = status.st_mode & 07777;
        std::array<char, PATH_MAX> resolved{};
        // Resolving links makes the rename replace the file a link names and not the link itself;
        // if realpath fails, the path as given is used.
        if (realpath(path.c_str(), resolved.data()) != nullptr) {
            real = resolved.data();
        }
    }
    std::string folder;
    std::string name;
    split_path(real, folder, name);
    // The temporary file sits in the target's own folder, so the rename never crosses file
    // systems; "out/run.gif" gives "out/.run.gif.tmp-XXXXXX".
    std::string pattern = folder + "/." + name + ".tmp-XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0) {
        error = system_error(errno);
        return false;
    }
    // mkstemp creates the file with mode 0600, so this gives it the mode a plain open would give,
    // or the mode of the file it replaces.
    fchmod(fd, mode);
    out.file = fdopen(fd, "wb");
    if (out.file == nullptr) {
        error = system_error(errno);
        ::close(fd);
        // The descriptor is already closed here, and the file mkstemp made is removed because no
        // stream will ever fill it.
        unlink(pattern.c_str());
        return false;
    }
    out.temporary = pattern;
    out.target = real;
    return true;
}

bool output_commit(OutputFile& out, std::string& error) {
    if (out.file == nullptr) {
        error = "not open";
        return false;
    }
    // errno is cleared so that a failure which sets no errno is reported as "write error" and not
    // as some older error.
    errno = 0;
    // ferror also catches fwrite failures the caller hit earlier on this stream.
    bool ok = std::fflush(out.file) == 0 && std::ferror(out.file) == 0;
    int failure = errno;
    if (out.is_stdout) {
        out.file = nullptr;
    } else {
        // A failing fclose counts only when the flush succeeded, so the reported reason is that of
        // the first failure.
        if (std::fclose(out.file) != 0 && ok) {
            ok = false;
            failure = errno;
        }
        out.file = nullptr;
    }
    // The target is replaced only after every byte is flushed and the file is closed.
    if (ok && !out.temporary.empty() &&
        std::rename(out.temporary.c_str(), out.target.c_str()) != 0) {
        ok = false;
        failure = errno;
    }
    if (!ok) {
        error = failure != 0 ? system_error(failure) : "write error";
        if (!out.temporary.empty()) {
            unlink(out.temporary.c_str());
        }
    }
    // After a commit, file is null and temporary is empty, so a later abandon does nothing and a
    // second commit answers "not open".
    out.temporary.clear();
    return ok;
}

void output_abandon(OutputFile& out) {
    if (out.file != nullptr && !out.is_stdout) {
        std::fclose(out.file);
    }
    out.file = nullptr;
    if (!out.temporary.empty()) {
        unlink(out.temporary.c_str());
        out.temporary.clear();
    }
}

bool write_output(const std::string& path, const std::string& bytes, std::string& error) {
    OutputFile out;
    if (!output_open(out, path, error)) {
        return false;
    }
    // After a short write the temporary file is discarded and the target is left as it was.
    if (std::fwrite(bytes.data(), 1, bytes.size(), out.file) != bytes.size()) {
        error = system_error(errno);
        output_abandon(out);
        return false;
    }
    return output_commit(out, error);
}
