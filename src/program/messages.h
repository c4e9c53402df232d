// One line on standard error from the game or a tool: "PROGRAM: WHAT", with
// every name or text from outside in it shown by the one printable rule
// (data/printable_text.h), so that a file named with terminal escapes or a
// line break can neither act on the terminal nor forge a line.
#pragma once

// Formats like printf, passes the whole line through printable_name and
// writes it with a line break to standard error. The format holds no line
// break of its own. Called on any thread; one call, one line.
[[gnu::format(printf, 1, 2)]] void say(const char* format, ...);
