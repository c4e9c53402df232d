#include "platform/sdl/window_icon.h"

#include <SDL.h>

// Drawn from the car sprite by carblast-icon while building, as the
// desktop's icons are.
#include "window_icon_pixels.h"

void set_window_icon(SDL_Window* window) {
    static_assert(sizeof WINDOW_ICON_RGBA == size_t{WINDOW_ICON_SIZE} * WINDOW_ICON_SIZE * 4);
    // SDL copies the pixels, and only reads them through the surface.
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint8_t*>(WINDOW_ICON_RGBA), WINDOW_ICON_SIZE, WINDOW_ICON_SIZE, 32,
        WINDOW_ICON_SIZE * 4, SDL_PIXELFORMAT_RGBA32);
    if (icon == nullptr) {
        return;
    }
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}
