// The browser's carblast executable. A page passes no arguments: it gives
// the game a level in its address instead (see the game page).
#include "game/frame_loop.h"
#include "platform/program.h"

int main() {
    platform_run(game_main);
}
