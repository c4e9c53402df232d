// The folder that holds dat/. The game opens its data files by paths
// relative to the working directory, as designed, so `--data DIR` makes DIR
// the working directory before the game starts.
#pragma once

#include <string>

// Makes `folder` the working directory. Called by main on the main thread,
// before platform_run and after every file named on the command line has
// been read (their names are relative to the folder the game was started
// in). True when it is done; false, with nothing changed and one sentence
// for the player in `sentence` ("--data /x: no such folder"), when the
// folder cannot be entered.
bool enter_data_folder(const char* folder, std::string& sentence);
