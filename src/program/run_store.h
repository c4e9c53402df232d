// Where the desktop game keeps runs: the last game's run, kept without being
// asked for, and a run written where --record names.
//
// Used by the desktop game's main, on the main thread, after the game is
// over; not part of the browser build, which hands runs to its page.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The file that keeps the last run: $XDG_STATE_HOME/carblast/last.run, or
// $HOME/.local/state/carblast/last.run when XDG_STATE_HOME is unset, empty
// or not an absolute path (which the XDG rules say to ignore). "" when
// neither gives an absolute folder. The arguments are the two variables'
// values (null when unset).
std::string last_run_path(const char* state_home, const char* home);

// Windows's answer: %LOCALAPPDATA%\carblast\last.run, or "" when the
// variable is unset, empty or no absolute path ("C:\..." or "\\server\...").
// The argument is the variable's value in UTF-8 (null when unset).
std::string windows_last_run_path(const char* local_app_data);

// Where this system keeps the last run, from its environment: the answer
// above for the system the game was built for. Called by the desktop game's
// main before it changes folders.
std::string last_run_path_here();

// Why last_run_path_here gave "": the variables this system names the
// state folder by, and that none of them did.
const char* no_state_folder_reason();

// The runs the state folder keeps: last.run, the newest, then last-1.run,
// the one before it, down to last-4.run.
inline constexpr int32_t LAST_RUNS_KEPT = 5;

// Writes the run's text to path through a temporary file beside it, renamed
// over path only when whole, so that a run is never half-written. With
// make_folders, path is the game's own last run: the folders that lead to
// it are made first (mode 0700, as state is private), the runs kept before
// it move one place down the history (last.run to last-1.run, ..., the
// oldest goes), and the name itself is replaced by the file
// (write_state_file), never written through a link.
// Without it, path is an output the player named (write_output). False,
// with a short reason, when it cannot be done.
bool store_run(const std::string& path, std::string_view text, bool make_folders,
               std::string& reason);
