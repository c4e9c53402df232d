// Requests to the windows of other X clients, such as a drag's source. Such
// a window may be gone, or never have been: its errors are taken here and
// cannot end the game by the display's error handler, which ends it for
// errors of its own requests. Main thread only.
#pragma once

#ifdef CARBLAST_X11
#include <X11/Xlib.h>

#include <array>
#include <string>

// Between the two, errors are taken; the second waits for the server to
// have handled the requests and says whether all of them were done.
void x11_trap_errors(Display* display);
bool x11_release_errors(Display* display);

// Makes the requests, then waits for the server to have handled them. False
// when one of them failed.
template <typename Requests>
bool x11_guarded(Display* display, Requests requests) {
    x11_trap_errors(display);
    requests();
    return x11_release_errors(display);
}

// Sends a 32-bit client message to a window of another client.
void x11_send_message(Display* display, Window to, Atom message, const std::array<long, 5>& data);

// A window's property, at most `longs` 32-bit units of it: its items as
// Xlib hands them (bytes for format 8, longs for format 32); type None
// when it could not be read. Deleted after reading with `remove`.
struct X11Property {
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;  // bytes left unread
    std::string bytes;
};
X11Property x11_read_property(Display* display, Window window, Atom name, long longs, Atom type,
                              bool remove);
#endif
