// The idle baseline's refresh: the window opens and the keys and events
// work, but the picture is never shown (scripts/idle-cpu).
#include "platform/sdl/sdl_shared.h"

namespace sdl_backend {

const bool SHOW_ROWS = false;

}  // namespace sdl_backend
