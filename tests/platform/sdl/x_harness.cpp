/*
 * Runs a private Xvfb server and the programs under test as child processes, and drives and
 * inspects their windows from outside. Each child is started by fork and exec with one pipe
 * carrying both stdout and stderr; drain reads that pipe without blocking into whole lines, which
 * wait_line, wait_exit and output_of then search or join. Children started by spawn are listed in
 * their Session by address, so move assignment and destruction keep that list current, and
 * end_session kills each listed child, then the server, then removes each folder make_temp_dir
 * made. Window queries either run xdotool or xprop as short-lived children through run, or use the
 * session's own Xlib connection, whose errors only set a flag that window_exists and screenshot
 * read. Drag and drop, fullscreen grants and ping answers are played out over that same connection
 * by polling its event queue.
 */
#include "x_harness.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

// The process's own environment, walked by child_environment as the base of every child's
// environment.
extern char** environ;

namespace xh {

namespace {

using Clock = std::chrono::steady_clock;

// A point on the monotonic clock, so waits are not moved by changes of the wall clock; every timed
// loop below compares Clock::now() against it.
Clock::time_point deadline_after(int32_t ms) {
    return Clock::now() + std::chrono::milliseconds(ms);
}

// Sleeps POLL_MS between tries of the polling loops below when there is nothing to read while
// waiting.
void pause_step() {
    std::this_thread::sleep_for(std::chrono::milliseconds(POLL_MS));
}

// The environment of a child: ours, with DISPLAY and XDG_STATE_HOME replaced
// (when given) and extras added.
std::vector<std::string> child_environment(const std::string& display,
                                           const std::string& state_home,
                                           const std::vector<std::string>& extra) {
    std::vector<std::string> env;
    // These start as bare NAME= prefixes; if our environment has the variable, its whole entry
    // takes the prefix's place, so either way a suppressions= key can be appended. E.g.
    // TSAN_OPTIONS=halt_on_error=1 becomes TSAN_OPTIONS=halt_on_error=1:suppressions=..., and an
    // absent one becomes TSAN_OPTIONS=suppressions=...
    std::string tsan = "TSAN_OPTIONS=";
    std::string lsan = "LSAN_OPTIONS=";
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        // An entry without '=' makes find return npos, and substr then takes the whole entry as
        // the name.
        const std::string name = entry.substr(0, entry.find('='));
        // The sanitizers' options of a child keep ours and add the
        // suppressions of the system's libraries.
        if (name == "TSAN_OPTIONS") {
            tsan = entry + ":";
            continue;
        }
        if (name == "LSAN_OPTIONS") {
            lsan = entry + ":";
            continue;
        }
        // A variable is dropped here when a new value is pushed below: DISPLAY always (so with an
        // empty display the child gets none at all), XDG_STATE_HOME only when state_home is given,
        // and any name an extra entry sets, so no name appears twice.
        const bool replaced =
            name == "DISPLAY" || (name == "XDG_STATE_HOME" && !state_home.empty()) ||
            std::any_of(extra.begin(), extra.end(),
                        [&](const std::string& x) { return x.substr(0, x.find('=')) == name; });
        if (!replaced) {
            env.push_back(entry);
        }
    }
    // The suppression path macros are string literals, joined to the prefix by adjacent-literal
    // concatenation.
    env.push_back(tsan + "suppressions=" CARBLAST_TSAN_SUPPRESSIONS);
    env.push_back(lsan + "suppressions=" CARBLAST_LSAN_SUPPRESSIONS);
    // rfind(prefix, 0) can match only at position 0, so this is a starts-with test; an extra
    // DISPLAY= wins over the session's display.
    const bool own_display = std::any_of(extra.begin(), extra.end(), [](const std::string& x) {
        return x.rfind("DISPLAY=", 0) == 0;
    });
    if (!display.empty() && !own_display) {
        env.push_back("DISPLAY=" + display);
    }
    const bool own_state = std::any_of(extra.begin(), extra.end(), [](const std::string& x) {
        return x.rfind("XDG_STATE_HOME=", 0) == 0;
    });
    if (!state_home.empty() && !own_state) {
        env.push_back("XDG_STATE_HOME=" + state_home);
    }
    // Extras go last and verbatim.
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

// Borrows the buffers of strings for a nullptr-ended argv- or envp-style array; it stays valid
// only while strings lives unchanged, which is why start_child builds both arrays before fork.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (std::string& s : strings) {
        out.push_back(s.data());
    }
    out.push_back(nullptr);
    return out;
}

// fork and exec with everything prepared beforehand: between the two only
// calls that are safe in a forked child. extra_fd, when not -1, becomes the
// child's descriptor 3.
bool start_child(Child& child, std::vector<std::string> argv, std::vector<std::string> env,
                 const std::string& cwd, int extra_fd) {
    // out[1] becomes the child's stdout and stderr; O_CLOEXEC keeps both ends out of other
    // children's exec, while dup2 onto 1 and 2 clears that flag on the copies.
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        return false;
    }
    std::vector<char*> argp = pointers(argv);
    std::vector<char*> envp = pointers(env);
    // Taken before fork so the child can tell whether its parent died before PR_SET_PDEATHSIG was
    // in place.
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        close(out[0]);
        close(out[1]);
        return false;
    }
    if (pid == 0) {
        // The child gets SIGKILL when its parent dies; if the parent was already gone, getppid
        // differs and the child exits with 126 instead of running on orphaned.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) {
            _exit(126);
        }
        // stdin reads as empty, so a child never waits on the terminal.
        const int devnull = open("/dev/null", O_RDONLY);
        dup2(devnull, 0);
        dup2(out[1], 1);
        dup2(out[1], 2);
        if (extra_fd >= 0) {
            // For Xvfb this is the write end of the ready pipe, where -displayfd 3 makes it write
            // the display number; the dup2 copy survives exec despite O_CLOEXEC.
            dup2(extra_fd, 3);
        }
        // Distinct exit codes tell which step failed: 126 orphaned, 125 chdir, 127 execve.
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) {
            _exit(125);
        }
        execve(argp[0], argp.data(), envp.data());
        _exit(127);
    }
    // The parent drops its copy of the write end so the read end reports end of file once every
    // holder of the child's output has closed it.
    close(out[1]);
    // Non-blocking so drain can read until the pipe is empty without hanging.
    fcntl(out[0], F_SETFL, O_NONBLOCK);
    child.pid = pid;
    child.out_fd = out[0];
    // status keeps its old value until reap or kill_child sets it.
    child.exited = false;
    return true;
}

// Takes what the child has written so far into lines; waits up to wait_ms
// for something to arrive.
void drain(Child& child, int32_t wait_ms) {
    // Nothing to read once the pipe has been closed.
    if (child.out_fd < 0) {
        return;
    }
    pollfd p{child.out_fd, POLLIN, 0};
    // Returns on timeout or poll error leaving the buffers as they are; a hangup also wakes poll,
    // and the read below then sees 0.
    if (poll(&p, 1, wait_ms) <= 0) {
        return;
    }
    char buffer[4096];
    for (;;) {
        // Reads until EAGAIN (n < 0) or end of file (n == 0); only end of file closes the pipe.
        const ssize_t n = read(child.out_fd, buffer, sizeof buffer);
        if (n <= 0) {
            if (n == 0) {
                close(child.out_fd);
                child.out_fd = -1;
            }
            break;
        }
        child.pending.append(buffer, static_cast<size_t>(n));
    }
    size_t end = 0;
    // Whole lines move to lines without their '\n' and a partial last line stays in pending; e.g.
    // pending "a\nb" adds "a" to lines and leaves "b".
    while ((end = child.pending.find('\n')) != std::string::npos) {
        child.lines.push_back(child.pending.substr(0, end));
        child.pending.erase(0, end + 1);
    }
    // At end of file nothing more can come, so a last line without '\n' is kept as a line.
    if (child.out_fd < 0 && !child.pending.empty()) {
        child.lines.push_back(child.pending);
        child.pending.clear();
    }
}

// Once the child has exited, everything it wrote is in the pipe: that is
// its output. A process it left behind may hold the pipe open for minutes
// (Wine's services, when the first Windows program of a session starts
// them), so its end is not waited for.
void end_output(Child& child) {
    // Takes only what is already buffered, then closes the pipe even if another holder keeps it
    // open.
    drain(child, 0);
    if (child.out_fd >= 0) {
        close(child.out_fd);
        child.out_fd = -1;
        if (!child.pending.empty()) {
            child.lines.push_back(child.pending);
            child.pending.clear();
        }
    }
}

// WNOHANG returns at once while the child runs; exited stops a second waitpid on the same pid once
// the status is recorded.
void reap(Child& child) {
    if (child.pid > 0 && !child.exited) {
        int status = 0;
        if (waitpid(child.pid, &status, WNOHANG) == child.pid) {
            child.exited = true;
            child.status = status;
        }
    }
}

// The blocking waitpid after SIGKILL reaps the process so no zombie stays; the pipe is closed
// unread, so output not drained before is lost.
void kill_child(Child& child) {
    if (child.pid > 0 && !child.exited) {
        kill(child.pid, SIGKILL);
        int status = 0;
        waitpid(child.pid, &status, 0);
        child.exited = true;
        child.status = status;
    }
    if (child.out_fd >= 0) {
        close(child.out_fd);
        child.out_fd = -1;
    }
}

// Set by note_x_error; window_exists and screenshot clear it before the request whose failure they
// want to see.
bool x_error_seen = false;

// Installed as the Xlib error handler so a bad window id does not end the test process, as the
// default handler would; returning 0 lets Xlib carry on.
int note_x_error(Display* /*display*/, XErrorEvent* /*event*/) {
    x_error_seen = true;
    return 0;
}

}  // namespace

bool start_xvfb(Session& session, int32_t width, int32_t height, std::string& error) {
    // Xvfb writes the display number into ready[1]; the read end is waited on here.
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) {
        error = "pipe failed";
        return false;
    }
    // E.g. 800 and 600 give 800x600x24, a screen of depth 24.
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // -displayfd: the server takes the first free display number and writes
    // it to descriptor 3 once it accepts connections.
    const bool started = start_child(session.xvfb,
                                     {"/usr/bin/Xvfb", "-displayfd", "3", "-screen", "0", screen,
                                      "-nolisten", "tcp", "-noreset"},
                                     child_environment("", "", {}), "", ready[1]);
    // Now only the child's descriptor 3 holds the write end, so if Xvfb dies before reporting, the
    // read end sees end of file and the loop below stops.
    close(ready[1]);
    if (!started) {
        close(ready[0]);
        error = "cannot start /usr/bin/Xvfb";
        return false;
    }
    std::string number;
    const Clock::time_point deadline = deadline_after(START_TIMEOUT_MS);
    // Reads until a newline ends the number or START_TIMEOUT_MS passes; the server's output is
    // drained meanwhile so a full pipe cannot stall it and the error below can quote it.
    while (number.find('\n') == std::string::npos && Clock::now() < deadline) {
        pollfd p{ready[0], POLLIN, 0};
        if (poll(&p, 1, POLL_MS) > 0) {
            char c[16];
            const ssize_t n = read(ready[0], c, sizeof c);
            if (n <= 0) {
                break;
            }
            number.append(c, static_cast<size_t>(n));
        }
        drain(session.xvfb, 0);
    }
    close(ready[0]);
    if (number.find('\n') == std::string::npos) {
        error = "Xvfb did not report a display: " + output_of(session.xvfb);
        return false;
    }
    // E.g. number "3\n" gives display ":3".
    session.display = ":" + number.substr(0, number.find('\n'));
    session.x = XOpenDisplay(session.display.c_str());
    if (session.x == nullptr) {
        error = "cannot connect to Xvfb on " + session.display;
        return false;
    }
    // From here on a failing X request only sets x_error_seen.
    XSetErrorHandler(note_x_error);
    // Keys repeat as on a desktop: after a quarter of a second, thirty times
    // a second. Whatever the backend does with repeats is tested that way.
    XAutoRepeatOn(session.x);
    // 250 is the delay before repeating and 33 the interval in milliseconds between repeats, about
    // thirty a second.
    XkbSetAutoRepeatRate(session.x, XkbUseCoreKbd, 250, 33);
    // XSync makes the settings reach the server before any program connects.
    XSync(session.x, False);
    // One state folder per session, passed to every child as XDG_STATE_HOME, so programs do not
    // use the user's own, and removed with the other folders in end_session.
    session.state_home = make_temp_dir(session, "state");
    if (session.state_home.empty()) {
        error = "cannot make a folder for the programs' state";
        return false;
    }
    return true;
}

// Kills what `child` runs and takes it off its session's list.
void unlist(Child& child) {
    // Unlisted children, such as the one inside run, are killed by their owner instead.
    if (child.listed_in == nullptr) {
        return;
    }
    kill_child(child);
    std::vector<Child*>& list = *child.listed_in;
    // Erase-remove drops every pointer to this child, so the session never touches it once
    // destroyed.
    list.erase(std::remove(list.begin(), list.end(), &child), list.end());
    child.listed_in = nullptr;
}

Child& Child::operator=(Child&& other) noexcept {
    if (this == &other) {
        return *this;
    }
    // Whatever this object ran is killed before its fields are overwritten, so no process is lost
    // track of.
    unlist(*this);
    pid = other.pid;
    out_fd = other.out_fd;
    pending = std::move(other.pending);
    lines = std::move(other.lines);
    exited = other.exited;
    status = other.status;
    listed_in = other.listed_in;
    if (listed_in != nullptr) {
        // The list holds addresses, so the entry is redirected from &other to this, and
        // end_session kills the moved process.
        std::replace(listed_in->begin(), listed_in->end(), &other, this);
    }
    // The source is left with no process, pipe or list, so its destructor's unlist does nothing.
    other.pid = -1;
    other.out_fd = -1;
    other.listed_in = nullptr;
    return *this;
}

// A listed child is killed when its object goes out of scope, so a test that returns early still
// ends it.
Child::~Child() {
    unlist(*this);
}

void end_session(Session& session) {
    // Order: children, then this connection, then the server, then the folders, which rm removes
    // as a child of its own.
    for (Child* child : session.children) {
        kill_child(*child);
        // Cleared so the Child destructor later finds it unlisted and leaves the cleared list
        // alone.
        child->listed_in = nullptr;
    }
    session.children.clear();
    if (session.x != nullptr) {
        XCloseDisplay(session.x);
        session.x = nullptr;
    }
    kill_child(session.xvfb);
    for (const std::string& dir : session.temp_dirs) {
        std::string out;
        int code = 0;
        // The result of rm is ignored.
        run(session, {"/bin/rm", "-rf", dir}, out, code);
    }
    session.temp_dirs.clear();
    // With state_home empty, child_environment leaves XDG_STATE_HOME as in our own environment.
    session.state_home.clear();
}

// Ends only the connection and the server; listed children and folders stay until end_session,
// which can still run after this since a second kill_child and the null check do nothing.
void kill_server(Session& session) {
    if (session.x != nullptr) {
        XCloseDisplay(session.x);
        session.x = nullptr;
    }
    kill_child(session.xvfb);
}

// An empty TMPDIR counts as unset; with tag "state" the pattern is like
// /tmp/carblast-state-XXXXXX.
std::string make_temp_dir(Session& session, const std::string& tag) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/carblast-" + tag + "-XXXXXX";
    // mkdtemp replaces the six X's in place, which is why pattern is written through data().
    if (mkdtemp(pattern.data()) == nullptr) {
        return "";
    }
    // Recorded so end_session removes it; an empty return means failure and callers check for it.
    session.temp_dirs.push_back(pattern);
    return pattern;
}

// Checked first so a missing source gives false without running cp; cp -a copies the tree
// recursively keeping modes and links, and since `to` does not exist yet it becomes the copy
// rather than a folder holding it.
bool copy_tree(Session& session, const std::string& from, const std::string& to) {
    if (access(from.c_str(), F_OK) != 0) {
        return false;
    }
    std::string out;
    int code = 0;
    return run(session, {"/bin/cp", "-a", from, to}, out, code) && code == 0;
}

bool spawn(Session& session, Child& child, const std::vector<std::string>& argv,
           const std::string& cwd, const std::vector<std::string>& extra_env) {
    // Each spawned child gets the session's display and state folder unless extra_env sets its
    // own.
    if (!start_child(child, argv, child_environment(session.display, session.state_home, extra_env),
                     cwd, -1)) {
        return false;
    }
    // A Child already on this session's list is not added twice.
    if (child.listed_in != &session.children) {
        unlist(child);
        session.children.push_back(&child);
        child.listed_in = &session.children;
    }
    return true;
}

bool run(Session& session, const std::vector<std::string>& argv, std::string& output,
         int& exit_code, int32_t timeout_ms, const std::string& cwd) {
    // A local, never listed Child; kill_child below ends it whether or not it exited in time.
    Child child;
    if (!start_child(child, argv, child_environment(session.display, session.state_home, {}), cwd,
                     -1)) {
        return false;
    }
    const bool ended = wait_exit(child, timeout_ms);
    kill_child(child);
    output = output_of(child);
    // -1 on timeout or when a signal ended the child; otherwise its own exit status, e.g. 0.
    exit_code = ended && WIFEXITED(child.status) ? WEXITSTATUS(child.status) : -1;
    // true means the child ended within timeout_ms, whatever its code.
    return ended;
}

// True only if xdotool ran and exited with 0; its output is dropped.
bool xdotool(Session& session, const std::vector<std::string>& args) {
    std::vector<std::string> argv{"/usr/bin/xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string out;
    int code = 0;
    return run(session, argv, out, code) && code == 0;
}

bool wait_line(Child& child, const std::string& text, int32_t timeout_ms, size_t from,
               size_t* found) {
    const Clock::time_point deadline = deadline_after(timeout_ms);
    for (;;) {
        // Lines before `from` are skipped, so passing the index after an earlier match waits for a
        // later one.
        for (size_t i = from; i < child.lines.size(); ++i) {
            if (child.lines[i].find(text) != std::string::npos) {
                if (found != nullptr) {
                    *found = i;
                }
                return true;
            }
        }
        // Once the pipe is closed no new line can come, so the wait ends early; the check follows
        // the scan so lines already read are still searched.
        if (Clock::now() >= deadline || child.out_fd < 0) {
            return false;
        }
        // drain blocks up to POLL_MS for output, which paces the loop.
        drain(child, POLL_MS);
    }
}

bool wait_exit(Child& child, int32_t timeout_ms) {
    const Clock::time_point deadline = deadline_after(timeout_ms);
    for (;;) {
        // Output is drained every round so a child writing much does not block on a full pipe and
        // never exit.
        drain(child, 0);
        reap(child);
        if (child.exited) {
            // After the exit, end_output takes what is buffered and closes the pipe.
            end_output(child);
            return true;
        }
        if (Clock::now() >= deadline) {
            return false;
        }
        if (child.out_fd >= 0) {
            drain(child, POLL_MS);
        } else {
            // With the pipe closed poll has nothing to wait on, so the loop sleeps instead.
            pause_step();
        }
    }
}

// Reaps first, so a child that has exited reports false even if nobody waited for it yet.
bool running(Child& child) {
    drain(child, 0);
    reap(child);
    return child.pid > 0 && !child.exited;
}

// Joins whole lines with '\n' and appends the unfinished rest; nothing is consumed, so it can be
// called any number of times.
std::string output_of(Child& child) {
    drain(child, 0);
    std::string all;
    for (const std::string& line : child.lines) {
        all += line + "\n";
    }
    return all + child.pending;
}

Window find_window(Session& session, const std::string& name, int32_t timeout_ms, Child* owner) {
    const Clock::time_point deadline = deadline_after(timeout_ms);
    for (;;) {
        std::string out;
        int code = 0;
        // The anchored pattern matches the name alone or followed by a space: name "game" finds
        // "game" and "game 1.0" but not "gamer".
        if (run(session,
                {"/usr/bin/xdotool", "search", "--onlyvisible", "--name", "^" + name + "( |$)"},
                out, code) &&
            code == 0) {
            // xdotool prints one id per line; the first is taken.
            std::istringstream ids(out);
            unsigned long id = 0;
            if (ids >> id) {
                return static_cast<Window>(id);
            }
        }
        // Stops early once the owner has exited rather than waiting out the timeout for a dead
        // process's window.
        if (Clock::now() >= deadline || (owner != nullptr && !running(*owner))) {
            return 0;
        }
        pause_step();
    }
}

// Succeeds as soon as any window of the class exists, visible or not.
bool wait_window_class(Session& session, const std::string& window_class, int32_t timeout_ms) {
    const Clock::time_point deadline = deadline_after(timeout_ms);
    for (;;) {
        std::string out;
        int code = 0;
        if (run(session, {"/usr/bin/xdotool", "search", "--class", window_class}, out, code) &&
            code == 0 && !out.empty()) {
            return true;
        }
        if (Clock::now() >= deadline) {
            return false;
        }
        pause_step();
    }
}

// The first XSync handles earlier errors so they cannot set the flag; the second makes sure any
// error of the query has reached note_x_error before the flag is read.
bool window_exists(Session& session, Window window) {
    XSync(session.x, False);
    x_error_seen = false;
    XWindowAttributes attributes;
    const Status ok = XGetWindowAttributes(session.x, window, &attributes);
    XSync(session.x, False);
    return ok != 0 && !x_error_seen;
}

// Polls window_exists until it fails; a window already gone returns true at once.
bool wait_window_gone(Session& session, Window window, int32_t timeout_ms) {
    const Clock::time_point deadline = deadline_after(timeout_ms);
    while (window_exists(session, window)) {
        if (Clock::now() >= deadline) {
            return false;
        }
        pause_step();
    }
    return true;
}

// --sync makes xdotool wait until the focus has moved before it exits.
bool focus(Session& session, Window window) {
    return xdotool(session, {"windowfocus", "--sync", std::to_string(window)});
}

// Takes the keyboard focus from every program window by giving it to the root window over this
// connection.
void focus_root(Session& session) {
    XSetInputFocus(session.x, DefaultRootWindow(session.x), RevertToNone, CurrentTime);
    XSync(session.x, False);
}

// Sends WM_PROTOCOLS with WM_DELETE_WINDOW, the close request of a window's close button; XFlush
// sends it without waiting for the program's reaction.
void request_close(Session& session, Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(session.x, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(session.x, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(session.x, window, False, NoEventMask, &event);
    XFlush(session.x);
}

bool answer_ping(Session& session, Window window, int32_t timeout_ms) {
    Display* x = session.x;
    const Window root = DefaultRootWindow(x);
    const Atom protocols = XInternAtom(x, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(x, "_NET_WM_PING", False);
    // The answer goes to the root window, to whoever watches its children.
    XSelectInput(x, root, SubstructureNotifyMask);
    // A time stamp of our own tells this ping's answer from any other.
    static long stamp = 1;
    ++stamp;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(ping);
    event.xclient.data.l[1] = stamp;
    // Word 2 carries the window itself, as the _NET_WM_PING message does.
    event.xclient.data.l[2] = static_cast<long>(window);
    XSendEvent(x, window, False, NoEventMask, &event);
    XSync(x, False);
    const Clock::time_point deadline = deadline_after(timeout_ms);
    while (Clock::now() < deadline) {
        // Events that do not match are discarded, so other waits on this connection never see
        // them.
        while (XPending(x) > 0) {
            XEvent answer;
            XNextEvent(x, &answer);
            const XClientMessageEvent& m = answer.xclient;
            if (answer.type == ClientMessage && m.message_type == protocols &&
                static_cast<Atom>(m.data.l[0]) == ping && m.data.l[1] == stamp) {
                return true;
            }
        }
        pause_step();
    }
    return false;
}

// Returns xprop's raw output, e.g. NAME(TYPE) = value, or its error text, since stderr shares the
// pipe; C.UTF-8 fixes how text is printed, and the exit code is ignored.
std::string property(Session& session, Window window, const std::string& name) {
    std::string out;
    int code = -1;
    run(session,
        {"/usr/bin/env", "LC_ALL=C.UTF-8", "/usr/bin/xprop", "-id", std::to_string(window), name},
        out, code);
    return out;
}

// Reads the property afresh each round until wanted accepts it; last gets the final value read,
// for a failure message.
bool wait_property(Session& session, Window window, const std::string& name,
                   const std::function<bool(const std::string&)>& wanted, int32_t timeout_ms,
                   std::string* last) {
    const Clock::time_point deadline = deadline_after(timeout_ms);
    for (;;) {
        const std::string value = property(session, window, name);
        if (last != nullptr) {
            *last = value;
        }
        if (wanted(value)) {
            return true;
        }
        if (Clock::now() >= deadline) {
            return false;
        }
        pause_step();
    }
}

namespace {

// Atoms of the drag-and-drop messages plus the dragged data's type, interned once per drop.
struct Xdnd {
    Atom aware, enter, position, status, drop, finished, selection, copy, type;
};

// Builds a 32-bit client message from the five words and sends it with no event mask, so it goes
// to the client that created target.
void send_xdnd(Display* x, Window target, Atom message, const std::array<long, 5>& data) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = target;
    event.xclient.message_type = message;
    event.xclient.format = 32;
    for (size_t k = 0; k < data.size(); ++k) {
        event.xclient.data.l[k] = data[k];
    }
    XSendEvent(x, target, False, NoEventMask, &event);
    XFlush(x);
}

// Answers the program's request for the dragged data.
void answer_request(Display* x, const XSelectionRequestEvent& request, Atom type,
                    const std::string& data) {
    // Property None in the notify tells a refusal; it stays None unless the requested target is
    // the dragged type.
    XEvent notify{};
    notify.xselection.type = SelectionNotify;
    notify.xselection.requestor = request.requestor;
    notify.xselection.selection = request.selection;
    notify.xselection.target = request.target;
    notify.xselection.time = request.time;
    notify.xselection.property = None;
    if (request.target == type) {
        // A requestor giving no property gets the data in a property named after the target.
        const Atom property = request.property != None ? request.property : request.target;
        // Format 8 stores the data's bytes as they are, with no terminator added.
        XChangeProperty(x, request.requestor, property, type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(data.data()),
                        static_cast<int>(data.size()));
        notify.xselection.property = property;
    }
    XSendEvent(x, request.requestor, False, NoEventMask, &notify);
    XFlush(x);
}

// Handles the program's answers until `done` says the awaited one came, or
// the deadline passes.
template <typename Done>
bool await_xdnd(Display* x, const Xdnd& atoms, const std::string& data, Done done) {
    // Each wait gets STEP_TIMEOUT_MS of its own.
    const Clock::time_point deadline = deadline_after(STEP_TIMEOUT_MS);
    while (Clock::now() < deadline) {
        if (XPending(x) == 0) {
            pause_step();
            continue;
        }
        XEvent event;
        XNextEvent(x, &event);
        // The program fetches the data during the wait, so its requests are answered here rather
        // than left in the queue.
        if (event.type == SelectionRequest) {
            answer_request(x, event.xselectionrequest, atoms.type, data);
        } else if (event.type == ClientMessage && done(event.xclient)) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::string file_uri(const std::string& path) {
    std::string uri = "file://";
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) != 0 || std::strchr("-._~/", c) != nullptr) {
            uri += c;
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", byte);
            uri += hex;
        }
    }
    return uri;
}

bool xdnd_drop(Session& session, Window window, const std::string& type, const std::string& data,
               std::string& error) {
    Display* x = session.x;
    const Xdnd atoms{
        XInternAtom(x, "XdndAware", False),     XInternAtom(x, "XdndEnter", False),
        XInternAtom(x, "XdndPosition", False),  XInternAtom(x, "XdndStatus", False),
        XInternAtom(x, "XdndDrop", False),      XInternAtom(x, "XdndFinished", False),
        XInternAtom(x, "XdndSelection", False), XInternAtom(x, "XdndActionCopy", False),
        XInternAtom(x, type.c_str(), False)};
    Atom actual = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* value = nullptr;
    long version = 0;
    // Reads one 32-bit item of XdndAware, the protocol version the window takes; a missing or
    // malformed property leaves version 0.
    if (XGetWindowProperty(x, window, atoms.aware, 0, 1, False, XA_ATOM, &actual, &format, &count,
                           &after, &value) == Success &&
        value != nullptr) {
        if (count == 1 && format == 32) {
            version = *reinterpret_cast<long*>(value);
        }
        XFree(value);
    }
    if (version == 0) {
        error = "the window takes no drops (no XdndAware)";
        return false;
    }
    const Window root = DefaultRootWindow(x);
    // An unmapped 1x1 window stands for the drag source: it owns XdndSelection, and the program's
    // answers sent to it arrive on this connection.
    const Window source = XCreateSimpleWindow(x, root, 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(x, atoms.selection, source, CurrentTime);
    XWindowAttributes attributes{};
    XGetWindowAttributes(x, window, &attributes);
    int root_x = 0;
    int root_y = 0;
    Window child = 0;
    // The drop point is the window's centre in root coordinates, e.g. a 640x480 window at the
    // origin gives (320, 240).
    XTranslateCoordinates(x, window, root, attributes.width / 2, attributes.height / 2, &root_x,
                          &root_y, &child);
    const long source_id = static_cast<long>(source);
    // The version sits in the top byte of word 1, capped at 5, e.g. 3 gives 3 << 24; bit 0 stays
    // 0, telling the window the types are in words 2 to 4, here only the one.
    send_xdnd(x, window, atoms.enter,
              {source_id, std::min(version, 5L) << 24, static_cast<long>(atoms.type), 0, 0});
    // Root x goes in the high 16 bits and y in the low, e.g. (320, 240) gives 320 << 16 | 240; the
    // asked action is copy.
    send_xdnd(
        x, window, atoms.position,
        {source_id, 0, (long{root_x} << 16) | root_y, CurrentTime, static_cast<long>(atoms.copy)});
    bool accepted = false;
    const bool status = await_xdnd(x, atoms, data, [&](const XClientMessageEvent& m) {
        // Bit 0 of word 1 says the drop would be accepted; it is read from every client message,
        // but only XdndStatus ends the wait, so the value kept is the status's.
        accepted = (m.data.l[1] & 1) != 0;
        return m.message_type == atoms.status;
    });
    bool finished = false;
    if (!status) {
        error = "no XdndStatus came";
    } else if (!accepted) {
        error = "the window refused the type " + type;
    } else {
        // Sent only after an accepting status.
        send_xdnd(x, window, atoms.drop, {source_id, 0, CurrentTime, 0, 0});
        finished = await_xdnd(x, atoms, data, [&](const XClientMessageEvent& m) {
            return m.message_type == atoms.finished;
        });
        if (!finished) {
            error = "no XdndFinished came";
        }
    }
    // Whatever happened, the selection is given up and the source destroyed; XSync makes that
    // reach the server before returning.
    XSetSelectionOwner(x, atoms.selection, None, CurrentTime);
    XDestroyWindow(x, source);
    XSync(x, False);
    return finished;
}

// Sends enter, position and drop at once from `source`, any id the caller gives, without checking
// XdndAware or waiting for answers; it claims version 5 and root position (0, 0).
void xdnd_forge(Session& session, Window window, Window source, const std::string& type) {
    Display* x = session.x;
    const auto id = static_cast<long>(source);
    send_xdnd(x, window, XInternAtom(x, "XdndEnter", False),
              {id, 5L << 24, static_cast<long>(XInternAtom(x, type.c_str(), False)), 0, 0});
    send_xdnd(x, window, XInternAtom(x, "XdndPosition", False),
              {id, 0, 0, CurrentTime, static_cast<long>(XInternAtom(x, "XdndActionCopy", False))});
    send_xdnd(x, window, XInternAtom(x, "XdndDrop", False), {id, 0, CurrentTime, 0, 0});
    XSync(x, False);
}

// Selecting SubstructureNotify on the root lets this connection receive the _NET_WM_STATE messages
// a program sends to the root; it must come before the program asks, or the request is never
// queued here.
void watch_fullscreen_requests(Session& session) {
    XSelectInput(session.x, DefaultRootWindow(session.x), SubstructureNotifyMask);
    XSync(session.x, False);
}

// Answers the window's request to add fullscreen by resizing it to the whole screen at (0, 0) and
// setting _NET_WM_STATE to the fullscreen atom alone; other events in the queue are discarded.
bool grant_fullscreen(Session& session, Window window, int32_t timeout_ms) {
    const Atom state = XInternAtom(session.x, "_NET_WM_STATE", False);
    const Atom fullscreen = XInternAtom(session.x, "_NET_WM_STATE_FULLSCREEN", False);
    const Clock::time_point deadline = deadline_after(timeout_ms);
    while (Clock::now() < deadline) {
        while (XPending(session.x) > 0) {
            XEvent event;
            XNextEvent(session.x, &event);
            const XClientMessageEvent& m = event.xclient;
            // data.l[0] is 1 for "add"; l[1] and l[2] the states.
            if (event.type != ClientMessage || m.window != window || m.message_type != state ||
                m.data.l[0] != 1 ||
                (static_cast<Atom>(m.data.l[1]) != fullscreen &&
                 static_cast<Atom>(m.data.l[2]) != fullscreen)) {
                continue;
            }
            const Screen* screen = DefaultScreenOfDisplay(session.x);
            // E.g. on a 1024x768 screen the window becomes 1024x768 at (0, 0).
            XMoveResizeWindow(session.x, window, 0, 0, static_cast<unsigned>(screen->width),
                              static_cast<unsigned>(screen->height));
            // Format-32 properties are passed as an array of long, so the atom goes through an
            // unsigned long.
            const auto value = static_cast<unsigned long>(fullscreen);
            XChangeProperty(session.x, window, state, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&value), 1);
            XSync(session.x, False);
            return true;
        }
        pause_step();
    }
    return false;
}

Image screenshot(Session& session, Window window, int32_t rows) {
    Image image;
    XSync(session.x, False);
    x_error_seen = false;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(session.x, window, &attributes) == 0 || x_error_seen) {
        return image;
    }
    // A positive rows below the height grabs only the top rows, e.g. 10 of 480; 0 or a larger
    // value grabs the whole window.
    if (rows > 0 && rows < attributes.height) {
        attributes.height = rows;
    }
    XImage* shot = XGetImage(session.x, window, 0, 0, static_cast<unsigned>(attributes.width),
                             static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (shot == nullptr) {
        return image;
    }
    // Scales a colour field to 0..255 from the visual's mask: shift past the mask's trailing
    // zeros, then scale; e.g. mask 0x1F maps 31 to 255 and 16 to 131, and an 8-bit field stays as
    // it is.
    const auto channel = [](unsigned long pixel, unsigned long mask) {
        int shift = 0;
        while (mask != 0 && (mask & 1) == 0) {
            mask >>= 1;
            ++shift;
        }
        const unsigned long value = (pixel >> shift) & mask;
        return static_cast<uint8_t>(mask == 0 ? 0 : value * 255 / mask);
    };
    image.width = attributes.width;
    image.height = attributes.height;
    // Pixels are stored row by row, at index y * width + x.
    image.pixels.reserve(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
    for (int32_t y = 0; y < image.height; ++y) {
        for (int32_t x = 0; x < image.width; ++x) {
            const unsigned long pixel = XGetPixel(shot, x, y);
            image.pixels.push_back(Rgb{channel(pixel, shot->red_mask),
                                       channel(pixel, shot->green_mask),
                                       channel(pixel, shot->blue_mask)});
        }
    }
    XDestroyImage(shot);
    return image;
}

// Presses key, holds it hold_ms, then releases it; a hold beyond the 250 ms delay set in
// start_xvfb brings key repeats, and if keydown fails no keyup is sent.
bool tap(Session& session, const std::string& key, int32_t hold_ms) {
    if (!xdotool(session, {"keydown", key})) {
        return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(hold_ms));
    return xdotool(session, {"keyup", key});
}

}  // namespace xh
