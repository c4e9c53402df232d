// What the window backend offers the programs that test it, beyond the
// platform's services. A game never uses it.
#pragma once

// Sets a procedure that the window's thread calls at every 10 ms refresh,
// before it samples the keys and the controllers: a test program drives
// virtual controllers from there, on the thread that owns SDL. Called before
// platform_run; nullptr (the default) calls nothing.
void sdl_set_refresh_hook(void (*hook)());
