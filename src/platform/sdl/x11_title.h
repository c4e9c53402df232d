// Setting the window's title straight on X11, where SDL's own way leaves
// WM_NAME in the wrong encoding and may leave out _NET_WM_NAME.
#pragma once

#include <SDL.h>

#include <string>

// Sets _NET_WM_NAME and _NET_WM_ICON_NAME to utf8 (UTF8_STRING), and
// WM_NAME and WM_ICON_NAME to latin1 (STRING), on the X window behind
// window. False, with nothing done, when the window is not an X11 one (or
// the build has no Xlib). Main thread only.
bool x11_set_title(SDL_Window* window, const std::string& utf8, const std::string& latin1);
