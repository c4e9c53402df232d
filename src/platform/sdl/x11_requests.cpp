/*
 * Lets requests to other clients' windows fail without the display's error handler seeing it.
 * x11_trap_errors notes the serial of the next request and installs a handler that swallows errors
 * from that serial on. x11_release_errors waits for the server, puts the earlier handler back and
 * reports whether anything was swallowed. The three file-level variables hold this state, so each
 * trap must be released before the next one starts. The message and property helpers run their
 * requests inside x11_guarded.
 */
#include "platform/sdl/x11_requests.h"

#include "platform/shared/byte_view.h"

#ifdef CARBLAST_X11

namespace {

unsigned long trap_from = 0;
bool trapped = false;
XErrorHandler outer_handler = nullptr;

// Errors of the requests made since x11_trap_errors are taken; earlier
// ones go on to the handler that was there before.
int on_trapped_error(Display* display, XErrorEvent* event) {
    // Serials grow with each request, so only errors of requests made after the trap began land
    // here.
    if (event->serial >= trap_from) {
        trapped = true;
        return 0;
    }
    return outer_handler != nullptr ? outer_handler(display, event) : 0;
}

}  // namespace

void x11_trap_errors(Display* display) {
    // Requests sent earlier but not yet answered carry lower serials, so their errors still reach
    // the earlier handler.
    trap_from = NextRequest(display);
    trapped = false;
    outer_handler = XSetErrorHandler(on_trapped_error);
}

bool x11_release_errors(Display* display) {
    // Without the sync, errors of the trapped requests could arrive after the earlier handler is
    // back and reach it instead.
    XSync(display, False);
    XSetErrorHandler(outer_handler);
    return !trapped;
}

void x11_send_message(Display* display, Window to, Atom message, const std::array<long, 5>& data) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.display = display;
    e.xclient.window = to;
    e.xclient.message_type = message;
    e.xclient.format = 32;
    for (size_t k = 0; k < data.size(); ++k) {
        e.xclient.data.l[k] = data[k];
    }
    // With an empty event mask, X delivers the event to the client that created the destination
    // window.
    x11_guarded(display, [&] { XSendEvent(display, to, False, NoEventMask, &e); });
}

X11Property x11_read_property(Display* display, Window window, Atom name, long longs, Atom type,
                              bool remove) {
    X11Property p;
    unsigned char* value = nullptr;
    x11_guarded(display, [&] {
        XGetWindowProperty(display, window, name, 0, longs, False, type, &p.type, &p.format,
                           &p.items, &p.after, &value);
        if (remove) {
            XDeleteProperty(display, window, name);
        }
    });
    // Value stays null when the read failed or the property is absent, so the result then has type
    // None and no bytes.
    if (value == nullptr) {
        return X11Property{};
    }
    // Xlib hands 8-bit items as bytes, 16-bit ones as shorts, 32-bit ones as longs.
    const size_t unit = p.format == 8 ? 1 : p.format == 16 ? sizeof(short) : sizeof(long);
    // For example, 3 items of format 32 on a 64-bit long give 24 bytes.
    p.bytes = char_bytes(value, p.items * unit);
    XFree(value);
    return p;
}

#endif
