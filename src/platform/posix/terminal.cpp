#include <unistd.h>

#include <cstdio>

#include "platform/standard_output.h"

bool standard_error_is_terminal() {
    return isatty(STDERR_FILENO) != 0;
}

void say_line(const std::string& line) {
    const std::string whole = line + "\n";  // one write, so that lines of two threads never mix
    std::fputs(whole.c_str(), stderr);
}

void say_lines(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        say_line(line);
    }
}
