// Drops on X11, taken by the backend itself rather than by SDL. SDL
// 2.26's X11 driver reads a dropped text/uri-list with a parser that runs
// before the program can refuse anything: a comment line, which RFC 2483
// allows and any X client can send, makes it read before its buffer and
// crash the game. So on X11 the XDND messages and the selection they bring
// are taken out of SDL's event stream as Xlib reads them, before SDL's
// driver sees them (whether or not SDL's drop events are on, and whoever
// sends them), and the protocol is done here, every length bounded.
// Elsewhere SDL's own drop events stay.
#pragma once

#include <SDL.h>

#include "platform/sdl/uri_list.h"

// Before the window is made. On X11, SDL's own drop events are turned off
// (so SDL does not say the window takes drops; x11_take_drops does).
void x11_prepare_drops();

// Once the window is made (with its renderer, which may have made it anew):
// its drops go through x11_next_drop. Nothing on other window systems.
void x11_take_drops(SDL_Window* window);

// The next drop that has arrived, its source told it is done; false when
// none waits. Main thread only, after SDL has read the window's events.
bool x11_next_drop(DropItem& item);
