/*
 * Picks, for the game's build, the refresh that shows the picture.
 */
#include "platform/sdl/sdl_shared.h"

namespace sdl_backend {

const bool SHOW_ROWS = true;

}  // namespace sdl_backend
