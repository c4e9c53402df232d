// The browser's carblast executable. A page gives the game a level in its
// address, or a run to watch ("--watch FILE"; see the game page).
#include "program/web/web_runs.h"

int main(int argc, char** argv) {
    web_start(argc, argv);
}
