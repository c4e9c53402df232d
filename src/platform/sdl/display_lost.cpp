#include "platform/sdl/display_lost.h"

#ifdef CARBLAST_X11

#include <X11/Xlib.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

constexpr char LOST[] =
    "carblast: the display went away (the connection to the X server was lost); the game "
    "ends.\n";

// The X server's local socket, worked out before anything can go wrong so
// that the crash handler only has to try it.
struct ServerSocket {
    bool known = false;
    sockaddr_un path{};      // /tmp/.X11-unix/XN
    sockaddr_un abstract{};  // the same name in Linux's abstract namespace
    socklen_t abstract_length = 0;
};

ServerSocket server;
void (*lost_hook)() = nullptr;
struct sigaction previous_segv {};
struct sigaction previous_bus {};

void write_all(const char* text, size_t length) {
    while (length > 0) {
        const ssize_t done = write(STDERR_FILENO, text, length);
        if (done <= 0) {
            return;
        }
        text += done;
        length -= static_cast<size_t>(done);
    }
}

// Said once: while the game keeps its run, its thread may find the loss too.
std::atomic<bool> lost_said{false};

[[noreturn]] void report_lost() {
    if (!lost_said.exchange(true)) {
        write_all(LOST, sizeof LOST - 1);
    }
    if (lost_hook != nullptr) {
        lost_hook();
    }
    _exit(1);
}

// The socket calls take a local address through a pointer to the generic
// sockaddr, which a sockaddr_un begins as; the sockets API has no other way
// to pass one, and reads it by its family.
sockaddr* generic(sockaddr_un& address) {
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the sockets API's own way
    return reinterpret_cast<sockaddr*>(&address);
}

// Whether a new connection to the server is refused. Only socket, connect
// and close: all of them safe in a signal handler.
bool server_refuses() {
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            return false;
        }
        const int result = attempt == 0
                               ? connect(fd, generic(server.path), sizeof server.path)
                               : connect(fd, generic(server.abstract), server.abstract_length);
        const int error = errno;
        close(fd);
        if (result == 0 || (error != ECONNREFUSED && error != ENOENT)) {
            return false;  // it answers, or the question cannot be answered
        }
    }
    return true;
}

// Whether one of this process's connections to the server has been closed
// by the server's end. getpeername and poll are safe in a signal handler.
bool connection_closed() {
    for (int fd = 3; fd < 1024; ++fd) {
        sockaddr_un peer{};
        socklen_t length = sizeof peer;
        if (getpeername(fd, generic(peer), &length) != 0 || peer.sun_family != AF_UNIX) {
            continue;
        }
        const bool to_path = std::strcmp(peer.sun_path, server.path.sun_path) == 0;
        const bool to_abstract = length == server.abstract_length &&
                                 std::memcmp(peer.sun_path, server.abstract.sun_path,
                                             length - offsetof(sockaddr_un, sun_path)) == 0;
        if (!to_path && !to_abstract) {
            continue;
        }
        pollfd watch{fd, POLLRDHUP, 0};
        if (poll(&watch, 1, 0) == 1 && (watch.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0) {
            return true;
        }
    }
    return false;
}

// The server is gone when it refuses new connections or has closed ours. A
// server that is being killed closes its sockets one by one: a few short
// waits let that finish before the answer counts.
bool server_gone() {
    if (!server.known) {
        return false;
    }
    for (int wait = 0; wait < 10; ++wait) {
        if (server_refuses() || connection_closed()) {
            return true;
        }
        const timespec step{0, 20'000'000};
        nanosleep(&step, nullptr);
    }
    return false;
}

// Start-up with a dying server can crash inside the GL libraries, which read
// replies that never came without going through Xlib's error handling. A
// crash while the server refuses connections is the display going away;
// any other crash goes on to the handler that was there before.
void on_crash(int signal_number, siginfo_t* /*info*/, void* /*context*/) {
    if (server_gone()) {
        report_lost();
    }
    sigaction(signal_number, signal_number == SIGSEGV ? &previous_segv : &previous_bus, nullptr);
    // Returning runs the faulting instruction again, now under that handler.
}

int on_io_error(Display* /*display*/) {
    report_lost();
}

// A request the server refused ends the game as Xlib's own handler would,
// with a sentence instead of its dump. SDL and the GL libraries install
// handlers of their own around the requests they expect to fail.
int on_error(Display* display, XErrorEvent* event) {
    std::array<char, 128> name{};
    XGetErrorText(display, event->error_code, name.data(), static_cast<int>(name.size()));
    std::fprintf(stderr,
                 "carblast: the display refused a request (%s), so the window is gone; the game "
                 "ends.\n",
                 name.data());
    (void)std::fflush(stderr);  // _exit flushes nothing; a failure has nowhere to be said
    if (lost_hook != nullptr) {
        lost_hook();
    }
    _exit(1);
}

// ":N", ":N.S", "unix:N" and "unix:N.S" name a local server.
void find_server_socket() {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr) {
        return;
    }
    if (std::strncmp(display, "unix:", 5) == 0) {
        display += 4;
    }
    if (display[0] != ':') {
        return;
    }
    char* end = nullptr;
    const long number = std::strtol(display + 1, &end, 10);
    if (end == display + 1 || number < 0 || number > 65535 || (*end != '\0' && *end != '.')) {
        return;
    }
    std::array<char, 64> name{};
    const int length = std::snprintf(name.data(), name.size(), "/tmp/.X11-unix/X%ld", number);
    server.path.sun_family = AF_UNIX;
    std::memcpy(server.path.sun_path, name.data(), static_cast<size_t>(length) + 1);
    server.abstract.sun_family = AF_UNIX;
    std::memcpy(server.abstract.sun_path + 1, name.data(), static_cast<size_t>(length));
    server.abstract_length =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + static_cast<size_t>(length));
    server.known = true;
}

}  // namespace

void watch_display() {
    // A write to the dead server's socket would end the process by SIGPIPE
    // before Xlib could report it; ignored, the write fails and Xlib calls
    // the I/O error handler. The game writes to no other pipe but stderr.
    (void)std::signal(SIGPIPE, SIG_IGN);  // cannot fail for a signal that exists
    XSetIOErrorHandler(on_io_error);
    XSetErrorHandler(on_error);
    find_server_socket();
    if (!server.known) {
        return;
    }
    struct sigaction action {};
    action.sa_sigaction = on_crash;
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    sigaction(SIGSEGV, &action, &previous_segv);
    sigaction(SIGBUS, &action, &previous_bus);
}

#else

void watch_display() {}

#endif

#ifdef CARBLAST_X11
void set_display_lost_hook(void (*before_exit)()) {
    lost_hook = before_exit;
}
#else
void set_display_lost_hook(void (* /*before_exit*/)()) {}
#endif
