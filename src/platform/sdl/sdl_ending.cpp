// The window backend's ends from outside the game: a signal that asks the
// process to end (SIGINT, SIGTERM, SIGHUP) and the display going away. The
// game is asked to end between two frames (outside_end_requested), keeps
// its run and ends; the process ends itself when the game has not, in time.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/program.h"
#include "platform/sdl/sdl_shared.h"

namespace sdl_backend {

namespace {

// How long the game is given to keep its run once it is asked to end from
// outside, before the process ends without it.
constexpr std::chrono::seconds OUTSIDE_END_GRACE{2};

volatile std::sig_atomic_t end_signal = 0;  // the signal that asks the process to end; 0: none

extern "C" void on_end_signal(int signal_number) {
    end_signal = signal_number;
}

}  // namespace

// A signal to end is passed to the game once the window is open, and the
// game keeps its run and ends; before that it ends the process at once, as
// nothing has been played (the main thread's wait for the window asks).
void catch_end_signals() {
    for (const int signal_number : {SIGINT, SIGTERM}) {
        (void)std::signal(signal_number, on_end_signal);  // cannot fail for these
    }
#ifdef SIGHUP
    (void)std::signal(SIGHUP, on_end_signal);
#endif
}

// Ends the process by the signal that asked for it, as a shell expects,
// once what was printed is written.
[[noreturn]] void end_by_signal(int signal_number) {
    (void)std::fflush(nullptr);  // nothing is left to say a failure to
    (void)std::signal(signal_number, SIG_DFL);
    (void)std::raise(signal_number);
    std::_Exit(128 + signal_number);
}

int pending_end_signal() {
    return end_signal;
}

void check_end_signal(Shared& s, Clock::time_point& deadline) {
    const int signal_number = end_signal;
    if (signal_number == 0) {
        return;
    }
    if (s.outside_end.load() < 0) {
        s.outside_end = 128 + signal_number;
        deadline = Clock::now() + OUTSIDE_END_GRACE;
    } else if (Clock::now() >= deadline) {
        end_by_signal(signal_number);
    }
}

// The display is gone: the game is asked to end with exit code 1 and given
// a moment to keep its run. Runs on the thread that found the loss, maybe
// in a signal handler: lock-free atomics and sleeps only.
void before_display_lost_exit() {
    Shared& s = shared();
    if (!s.window_shown.load()) {
        return;  // no game has been played yet
    }
    s.outside_end = 1;
    const Clock::time_point deadline = Clock::now() + OUTSIDE_END_GRACE;
    while (!s.game_ending.load() && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace sdl_backend

using namespace sdl_backend;

bool outside_end_requested(int32_t& code) {
    const int32_t asked = shared().outside_end.load();
    if (asked < 0) {
        return false;
    }
    code = asked;
    return true;
}
