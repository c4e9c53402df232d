// The game as shipped, with virtual controllers that a test drives through
// the command file named by the one argument (see pad_driver.h).
#include "game/frame_loop.h"
#include "pad_driver.h"
#include "platform/program.h"

int main(int argc, char** argv) {
    if (argc > 1) {
        install_pad_driver(argv[1]);
    }
    platform_run([] { game_main(StartOptions{}); });
}
