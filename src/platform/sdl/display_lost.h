// Departure: the display going away: when the X server dies or the window is destroyed
// behind the game's back, the game says so in one sentence on stderr and
// ends with exit code 1, at start-up or later, instead of Xlib's raw report
// or a crash inside the graphics libraries.
#pragma once

// Called once by the window backend's main thread before SDL_Init, so that
// SDL's own X error handler, installed at SDL_Init, passes the errors it
// does not handle on to these. Does nothing where there is no X11.
void watch_display();

// Called just before the display's loss ends the process, on the thread
// that found it (from a signal handler too, after a crash in the graphics
// libraries): it may wait a little for the game to keep what it keeps, but
// must make only async-signal-safe calls. Set once, before watch_display.
void set_display_lost_hook(void (*before_exit)());
