// Driving a real program in a private X server, as a person at the keyboard
// would: an Xvfb on a display number of its own, child processes that die
// with the test, xdotool for the keyboard and the pointer, and screenshots
// read straight from the server.
//
// Every wait has a deadline; nothing here sleeps longer than a poll step.
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace xh {

// Deadlines, in milliseconds. The sanitizer builds start slowly on a busy
// machine, so the waits for a window or a line are generous; they end as
// soon as what they wait for is there.
inline constexpr int32_t START_TIMEOUT_MS = 30'000;
inline constexpr int32_t STEP_TIMEOUT_MS = 10'000;
inline constexpr int32_t POLL_MS = 20;

struct Child {
    pid_t pid = -1;
    int out_fd = -1;      // the child's stdout and stderr, or -1
    std::string pending;  // read but not yet taken as lines
    std::vector<std::string> lines;
    bool exited = false;
    int status = 0;
    // The session's list that spawn put it on, to be killed at the
    // session's end. A child that goes out of scope before that is killed
    // then and taken off the list, so that the list never points at a
    // child that is gone (a Child local to a loop or a helper).
    std::vector<Child*>* listed_in = nullptr;

    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    // `game = xh::Child{}`: what this one ran is killed and it leaves the
    // list; it then holds `other`'s process, and takes its place on a list.
    Child& operator=(Child&& other) noexcept;
    ~Child();
};

// What a test starts: the X server, the program under test and anything
// else. Everything still running is killed when the session ends.
struct Session {
    Child xvfb;
    std::string display;  // ":N"
    Display* x = nullptr;
    std::vector<Child*> children;
    std::vector<std::string> temp_dirs;
    // XDG_STATE_HOME of every program started here: a folder of the
    // session's own, so that a game played by a test never replaces the
    // last run of the person running the tests.
    std::string state_home;
};

// Starts Xvfb on the first free display number (the server picks it and
// reports it once it accepts connections) and connects to it.
// Keys repeat while held, at a desktop's usual rate.
bool start_xvfb(Session& session, int32_t width, int32_t height, std::string& error);
void end_session(Session& session);
// Kills the X server at once (SIGKILL), as a crash would, after closing the
// test's own connection to it; the programs on it see the display go away.
void kill_server(Session& session);

// A fresh directory below TMPDIR, removed by end_session.
std::string make_temp_dir(Session& session, const std::string& tag);
// Copies a directory tree (cp -a); false when the source is missing.
bool copy_tree(Session& session, const std::string& from, const std::string& to);

// Starts argv[0] (a path) with DISPLAY set to the session's server, the
// working directory cwd, no standard input, stdout and stderr captured. The
// child is killed if the test process dies, and by end_session: `child`
// must live as long as the session (a member of the test's fixture).
bool spawn(Session& session, Child& child, const std::vector<std::string>& argv,
           const std::string& cwd, const std::vector<std::string>& extra_env = {});

// Runs a command to its end (killed at the deadline), in the folder cwd if
// given; its output and exit status. False when it could not start or timed
// out.
bool run(Session& session, const std::vector<std::string>& argv, std::string& output,
         int& exit_code, int32_t timeout_ms = STEP_TIMEOUT_MS, const std::string& cwd = "");
// xdotool with these arguments; true when it exited 0.
bool xdotool(Session& session, const std::vector<std::string>& args);

// Reads what the child has written; true once a line containing `text`
// arrived (searching from line `from`), with its index in `found`.
bool wait_line(Child& child, const std::string& text, int32_t timeout_ms, size_t from = 0,
               size_t* found = nullptr);
// True once the child has exited (status in child.status).
bool wait_exit(Child& child, int32_t timeout_ms);
bool running(Child& child);
std::string output_of(Child& child);  // every line read so far, for messages

// The top-level window named `name`, or `name` and a space and more (the
// game's title goes on to say how to quit), polling until the deadline; 0
// when none appeared. With `owner`, the process that is to show it, the wait
// ends (0) as soon as that process has exited: a game that could not open
// its window says so at once rather than at the deadline.
Window find_window(Session& session, const std::string& name, int32_t timeout_ms,
                   Child* owner = nullptr);
// True once a window of class `window_class` (a regular expression for
// either part of WM_CLASS) exists, shown or not, polling until the deadline.
bool wait_window_class(Session& session, const std::string& window_class, int32_t timeout_ms);
bool window_exists(Session& session, Window window);
// True once the window is gone, polling until the deadline.
bool wait_window_gone(Session& session, Window window, int32_t timeout_ms);
// Gives the window the keyboard focus and waits until it has it.
bool focus(Session& session, Window window);
// Gives the focus to the root window, so that every other window loses it.
void focus_root(Session& session);
// What the window manager's close button sends: WM_DELETE_WINDOW.
void request_close(Session& session, Window window);
// Sends the window manager's ping (_NET_WM_PING) and waits for the answer,
// which comes once the program has handled every event sent to the window
// before it. Other events the test's connection reads meanwhile are dropped.
bool answer_ping(Session& session, Window window, int32_t timeout_ms);

// A property of the window as xprop prints it in a UTF-8 locale
// ("NAME(TYPE) = value\n"), or what xprop says when it cannot read it.
std::string property(Session& session, Window window, const std::string& name);
// Reads the property every POLL_MS until `wanted` holds for it (true) or
// the deadline passes (false); the last reading is left in `last`.
bool wait_property(Session& session, Window window, const std::string& name,
                   const std::function<bool(const std::string&)>& wanted, int32_t timeout_ms,
                   std::string* last = nullptr);

// The private server has no window manager. These do the part of one that
// full screen needs: watch for requests (call before the program asks), and
// when `window` asks for full screen, give it the whole screen.
void watch_fullscreen_requests(Session& session);
bool grant_fullscreen(Session& session, Window window, int32_t timeout_ms);

struct Rgb {
    uint8_t r;
    uint8_t g;
    uint8_t b;
    bool operator==(const Rgb&) const = default;
};

struct Image {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<Rgb> pixels;  // row by row
    Rgb at(int32_t x, int32_t y) const {
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
};

// The window's contents as the server holds them: all of it, or only its
// top `rows` rows (quicker, for a test that watches one line).
Image screenshot(Session& session, Window window, int32_t rows = 0);

// Drags `data` onto the middle of `window` and drops it there, as a file
// manager (type "text/uri-list", data "file:///path") or a text editor
// (type "text/plain") does: a real XDND exchange between a window of the
// test's own and the program's. True once the program has said it is done
// (XdndFinished); false, with what went wrong, when it does not take drops
// or does not answer in time.
bool xdnd_drop(Session& session, Window window, const std::string& type, const std::string& data,
               std::string& error);

// What a hostile client may send: XdndEnter, XdndPosition and XdndDrop
// offering `type`, straight to `window` whether or not it takes drops,
// naming `source` (which need not be a window) as the drag's source.
void xdnd_forge(Session& session, Window window, Window source, const std::string& type);

// A file's path as a file: URI, every byte outside the unreserved ones and
// '/' written as %XX.
std::string file_uri(const std::string& path);

// Holds a key (an X keysym name such as "Up" or "Control_L") down for
// hold_ms, then lets it go. Long enough holds are seen by a 10 ms sample.
bool tap(Session& session, const std::string& key, int32_t hold_ms = 60);

}  // namespace xh
