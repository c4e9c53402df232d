/*
 * Writes the window's title as four properties straight on its X window: UTF-8 in the two _NET_WM
 * ones and Latin-1 in WM_NAME and WM_ICON_NAME. SDL supplies the X display and window, and any
 * window that is not an X11 one gets false. Builds without X11 compile only the stub, which also
 * returns false.
 */
#include "platform/sdl/x11_title.h"

#ifdef CARBLAST_X11
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "platform/shared/byte_view.h"

namespace {

void set_text(Display* display, ::Window window, Atom property, Atom type,
              const std::string& text) {
    // With 8-bit format, the count is the text's byte length with no terminator, and
    // PropModeReplace overwrites any earlier title.
    XChangeProperty(display, window, property, type, 8, PropModeReplace,
                    unsigned_bytes(text.data()), static_cast<int>(text.size()));
}

}  // namespace

bool x11_set_title(SDL_Window* window, const std::string& utf8, const std::string& latin1) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    // SDL_GetWindowWMInfo reads the version that SDL_VERSION fills in, so that line must come
    // first.
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return false;
    }
    Display* display = info.info.x11.display;
    const ::Window xwindow = info.info.x11.window;
    // With False, the atom is created if the server does not have it yet.
    const Atom utf8_string = XInternAtom(display, "UTF8_STRING", False);
    set_text(display, xwindow, XInternAtom(display, "_NET_WM_NAME", False), utf8_string, utf8);
    set_text(display, xwindow, XInternAtom(display, "_NET_WM_ICON_NAME", False), utf8_string, utf8);
    set_text(display, xwindow, XA_WM_NAME, XA_STRING, latin1);
    set_text(display, xwindow, XA_WM_ICON_NAME, XA_STRING, latin1);
    // Only flushes, since none of these requests has a reply to wait for.
    XFlush(display);
    return true;
}
#else
bool x11_set_title(SDL_Window* /*window*/, const std::string& /*utf8*/,
                   const std::string& /*latin1*/) {
    return false;
}
#endif
