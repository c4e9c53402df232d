// The browser program's runs (web_runs.cpp): how the page's game starts.
#pragma once

// Called once by main with its arguments: "--watch FILE" watches the run in
// FILE (the page wrote it there); anything else plays a recorded game on
// dat/map/lev1.dat. Does not return.
[[noreturn]] void web_start(int argc, char** argv);
