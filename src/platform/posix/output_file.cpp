// The POSIX side of output_file.h (output_file_system.h's steps): paths
// followed link by link so that a name for one of our own descriptors is
// seen, a temporary file made by mkstemp beside the target and renamed over
// it, and the stopping signals answered by removing the temporary files.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/output_file.h"
#include "platform/shared/output_file_system.h"

namespace {

// ---- what a path names ----
//
// "-" and our own descriptor 1 are OUTPUT_STDOUT; our other descriptors, by
// a name under /proc/<pid>/fd, are written through by number; anything that
// is not an ordinary file is opened as it is.

// Links are followed one by one, at most this many, as the system does.
constexpr int MAX_LINKS = 40;

// Notes what `info` says of the file a path names.
void describe(const struct stat& info, OutputTarget& target) {
    target.exists = true;
    target.volume = static_cast<uint64_t>(info.st_dev);
    target.index = static_cast<uint64_t>(info.st_ino);
    target.regular = S_ISREG(info.st_mode);
    target.mode = static_cast<uint32_t>(info.st_mode);
    target.owner = static_cast<uint32_t>(info.st_uid);
    target.group = static_cast<uint32_t>(info.st_gid);
}

// Like describe, for what stat or fstat answered (0: it did).
void describe_if(int answer, const struct stat& info, OutputTarget& target) {
    if (answer == 0) {
        describe(info, target);
    }
}

// The folder part of a path ("." when it has none) and its last name.
void split_path(const std::string& path, std::string& folder, std::string& name) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        // assign(1, '.'): g++ 12 at -O3 warns of an overlap in the
        // literal's copy that cannot happen (-Wrestrict).
        folder.assign(1, '.');
        name = path;
    } else {
        folder = slash == 0 ? "/" : path.substr(0, slash);
        name = path.substr(slash + 1);
    }
}

bool all_digits(std::string_view text) {
    if (text.empty() || text.size() > 9) {
        return false;
    }
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

// The process whose descriptors a resolved folder lists (/proc/PID/fd or
// /proc/PID/task/TID/fd), or -1 for any other folder. /dev/fd and
// /proc/self/fd resolve to one of these.
long descriptor_folder_owner(const std::string& folder) {
    constexpr std::string_view PROC = "/proc/";
    if (folder.compare(0, PROC.size(), PROC) != 0) {
        return -1;
    }
    const std::string_view rest = std::string_view(folder).substr(PROC.size());
    const size_t slash = rest.find('/');
    if (slash == std::string_view::npos || !all_digits(rest.substr(0, slash))) {
        return -1;
    }
    const std::string_view tail = rest.substr(slash);
    bool listed = tail == "/fd";
    constexpr std::string_view TASK = "/task/";
    if (!listed && tail.compare(0, TASK.size(), TASK) == 0) {
        const std::string_view thread = tail.substr(TASK.size());
        const size_t end = thread.find('/');
        listed = end != std::string_view::npos && all_digits(thread.substr(0, end)) &&
                 thread.substr(end) == "/fd";
    }
    return listed ? std::strtol(std::string(rest.substr(0, slash)).c_str(), nullptr, 10) : -1;
}

// Fills `target` for one of our own descriptors.
void inspect_descriptor(int descriptor, OutputTarget& target) {
    const int flags = fcntl(descriptor, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) {
        target.error = "descriptor " + std::to_string(descriptor) + " is not open for writing";
        return;
    }
    target.kind = descriptor == STDOUT_FILENO ? OUTPUT_STDOUT : OUTPUT_THROUGH;
    target.descriptor = descriptor;
    struct stat info {};
    describe_if(fstat(descriptor, &info), info, target);
}

// Where one step of a path leads: the name in its resolved folder. False
// with the reason in `target.error` when the folder cannot be resolved.
bool resolve_folder(const std::string& current, std::string& folder, std::string& name,
                    OutputTarget& target) {
    split_path(current, folder, name);
    if (name.empty() || name == "." || name == "..") {
        target.error = "a folder, not a file";
        return false;
    }
    std::array<char, PATH_MAX> real{};
    if (realpath(folder.c_str(), real.data()) == nullptr) {
        const int error = errno;
        target.error = error == ENOENT ? "no such folder" : errno_words(error);
        return false;
    }
    folder = real.data();
    return true;
}

// Follows `path` link by link to what it names. Each link is read here
// rather than by the system so that a step through a folder of descriptors
// is seen: its "links" are the open files themselves, and the name of a file
// reached through one must not be replaced.
}  // namespace

OutputTarget output_inspect(const std::string& path) {
    OutputTarget target;
    if (path == "-") {
        inspect_descriptor(STDOUT_FILENO, target);
        return target;
    }
    std::string current = path;
    for (int links = 0; links <= MAX_LINKS; ++links) {
        std::string folder;
        std::string name;
        if (!resolve_folder(current, folder, name, target)) {
            return target;
        }
        const long owner = descriptor_folder_owner(folder);
        const std::string full = (folder == "/" ? "" : folder) + "/" + name;
        if (owner == static_cast<long>(getpid()) && all_digits(name)) {
            inspect_descriptor(static_cast<int>(std::strtol(name.c_str(), nullptr, 10)), target);
            return target;
        }
        struct stat info {};
        if (owner >= 0) {
            // Another process's descriptor: opened as it is, appended to.
            target.kind = OUTPUT_THROUGH;
            target.path = full;
            describe_if(stat(full.c_str(), &info), info, target);
            return target;
        }
        if (lstat(full.c_str(), &info) != 0) {
            const int error = errno;
            if (error != ENOENT) {
                target.error = errno_words(error);
                return target;
            }
            target.kind = OUTPUT_REPLACE;  // a new file
            target.path = full;
            return target;
        }
        if (S_ISLNK(info.st_mode)) {
            std::array<char, PATH_MAX> link{};
            const ssize_t length = readlink(full.c_str(), link.data(), link.size() - 1);
            if (length < 0) {
                target.error = errno_words(errno);
                return target;
            }
            const std::string_view next(link.data(), static_cast<size_t>(length));
            if (next.starts_with('/')) {
                current = next;
            } else {
                current = folder;
                current += '/';
                current += next;
            }
            continue;
        }
        describe(info, target);
        target.path = full;
        if (S_ISDIR(info.st_mode)) {
            target.error = "a folder, not a file";
        } else {
            target.kind = S_ISREG(info.st_mode) ? OUTPUT_REPLACE : OUTPUT_THROUGH;
        }
        return target;
    }
    target.error = errno_words(ELOOP);
    return target;
}

namespace {

// ---- temporary files removed on a signal that ends the process ----

constexpr std::array STOPPING_SIGNALS{SIGINT, SIGTERM, SIGHUP, SIGPIPE};
constexpr int GUARD_SLOTS = 8;  // outputs open at once

struct Guard {
    volatile sig_atomic_t used;
    std::array<char, PATH_MAX> path;
};

Guard guards[GUARD_SLOTS];
bool handlers_installed = false;

// Runs in the signal handler: only async-signal-safe calls.
extern "C" void remove_temporaries(int signal_number) {
    for (Guard& guard : guards) {
        if (guard.used != 0) {
            unlink(guard.path.data());
        }
    }
    // SA_RESETHAND gave the signal its default action back: raised again, it
    // ends the process as it would have without this handler.
    static_cast<void>(raise(signal_number));
}

// Installs the handler for each stopping signal that is not ignored (a
// program started under nohup keeps ignoring SIGHUP).
void install_handlers() {
    if (handlers_installed) {
        return;
    }
    handlers_installed = true;
    struct sigaction action {};
    action.sa_handler = remove_temporaries;
    action.sa_flags = static_cast<int>(SA_RESETHAND);
    sigemptyset(&action.sa_mask);
    for (const int signal_number : STOPPING_SIGNALS) {
        sigaddset(&action.sa_mask, signal_number);
    }
    for (const int signal_number : STOPPING_SIGNALS) {
        struct sigaction old {};
        if (sigaction(signal_number, nullptr, &old) == 0 && old.sa_handler != SIG_IGN) {
            sigaction(signal_number, &action, nullptr);
        }
    }
}

// Holds the stopping signals back while a temporary file is made and listed,
// or renamed or removed and struck off, so that none is left unlisted.
class SignalsHeld {
  public:
    SignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (const int signal_number : STOPPING_SIGNALS) {
            sigaddset(&held, signal_number);
        }
        sigprocmask(SIG_BLOCK, &held, &previous_);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

  private:
    sigset_t previous_{};
};

int32_t take_guard(const std::string& path) {
    for (int32_t slot = 0; slot < GUARD_SLOTS; ++slot) {
        Guard& guard = guards[slot];
        if (guard.used == 0 && path.size() < guard.path.size()) {
            std::memcpy(guard.path.data(), path.c_str(), path.size() + 1);
            guard.used = 1;
            return slot;
        }
    }
    return -1;
}

void release_guard(int32_t& slot) {
    if (slot >= 0) {
        guards[slot].used = 0;
        slot = -1;
    }
}

// Wraps a descriptor in a stream; closes it on failure.
bool stream_of(int descriptor, OutputFile& out, std::string& error) {
    out.file = fdopen(descriptor, "wb");
    if (out.file == nullptr) {
        error = errno_words(errno);
        close(descriptor);
        return false;
    }
    return true;
}

}  // namespace

// ---- opening ----

void output_prepare_stdout() {}  // its bytes are written as they are

bool output_open_through(const OutputTarget& target, OutputFile& out, std::string& error) {
    if (target.descriptor >= 0) {
        const int copy = fcntl(target.descriptor, F_DUPFD_CLOEXEC, 3);
        if (copy < 0) {
            error = errno_words(errno);
            return false;
        }
        return stream_of(copy, out, error);
    }
    // Without O_CREAT or O_TRUNC nothing about the target changes; a FIFO
    // waits here for its reader, as a shell's redirection would.
    const int descriptor = open(target.path.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        error = errno_words(errno);
        return false;
    }
    struct stat info {};
    if (fstat(descriptor, &info) != 0 ||
        (S_ISREG(info.st_mode) && target.exists && !target.regular)) {
        error = "it changed while it was being opened";
        close(descriptor);
        return false;
    }
    return stream_of(descriptor, out, error);
}

bool output_open_temporary(const OutputTarget& target, OutputFile& out, std::string& error) {
    std::string folder;
    std::string name;
    split_path(target.path, folder, name);
    // mkstemp opens with O_CREAT | O_EXCL: a name that is taken, a link
    // included, is never opened, and a fresh name is tried instead.
    std::string pattern = folder + "/." + name + ".tmp-XXXXXX";
    const SignalsHeld held;
    install_handlers();
    const int descriptor = mkstemp(pattern.data());
    if (descriptor < 0) {
        error = "cannot make a temporary file in its folder: " + errno_words(errno);
        return false;
    }
    out.guard = take_guard(pattern);
    if (out.guard < 0) {
        error = "too many outputs open at once";
        close(descriptor);
        unlink(pattern.c_str());
        return false;
    }
    out.temporary = pattern;
    // A replaced file keeps its mode, less set-user and set-group: the new
    // file is the writer's own. Its owner and group are kept where the
    // system lets the writer give them (as root); elsewhere they cannot be
    // and the file is the writer's, as any file it makes.
    mode_t mode = 0;
    if (target.exists) {
        mode = static_cast<mode_t>(target.mode & 01777);
        const auto owner = static_cast<uid_t>(target.owner);
        const auto group = static_cast<gid_t>(target.group);
        const bool owned = fchown(descriptor, owner, group) == 0 ||
                           fchown(descriptor, static_cast<uid_t>(-1), group) == 0;
        static_cast<void>(owned);  // where neither is allowed, the file is the writer's
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    if (fchmod(descriptor, mode) != 0) {
        error = "cannot set the temporary file's mode: " + errno_words(errno);
        close(descriptor);
        output_abandon(out);
        return false;
    }
    if (!stream_of(descriptor, out, error)) {
        output_abandon(out);
        return false;
    }
    return true;
}

// ---- ending ----

std::string output_sync(std::FILE* file) {
    return fsync(fileno(file)) == 0 ? std::string() : errno_words(errno);
}

std::string output_put_in_place(OutputFile& out) {
    const SignalsHeld held;
    if (std::rename(out.temporary.c_str(), out.target.c_str()) != 0) {
        return errno_words(errno);
    }
    release_guard(out.guard);
    out.temporary.clear();
    return std::string();
}

void output_remove_temporary(OutputFile& out) {
    const SignalsHeld held;
    unlink(out.temporary.c_str());
    release_guard(out.guard);
    out.temporary.clear();
}

// ---- comparing ----

bool output_input_identity(const std::string& path, OutputTarget& identity) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    describe(info, identity);
    return true;
}

bool output_same_new_name(const std::string& first, const std::string& second) {
    return first == second;
}
