// The window's icon: the car, the same pixels as the desktop's icon.
#pragma once

struct SDL_Window;

// Gives the window its icon (on X11, _NET_WM_ICON), before it is shown. An
// icon the system does not take leaves its generic one: nothing else
// depends on it.
void set_window_icon(SDL_Window* window);
