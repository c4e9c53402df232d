// carblast-check lint (LINT_OPTIONS in check_options.h)
//
// Reads each data file as the game does and reports, as file:line:column,
// what would go wrong silently in the game. Exit code 0 without errors, 1
// with one (or, with --strict, a warning), 2 when a file cannot be read or
// holds no data file (a run, a link, a picture, a UTF-16 text).
#pragma once

inline constexpr int LINT_FOUND_ERRORS = 1;

int check_lint(int argc, char** argv);
