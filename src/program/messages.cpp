#include "program/messages.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "data/printable_text.h"
#include "platform/standard_output.h"

// Kept: a C variadic, so that its format attribute lets -Wformat=2 check
// every call as it checks printf's.
void say(const char* format, ...) {  // NOLINT(cert-dcl50-cpp)
    // The arguments are walked twice, each time from va_start: once to
    // measure the line, once to write it.
    std::va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);
    std::string line(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0) {
        va_start(arguments, format);
        if (std::vsnprintf(line.data(), line.size() + 1, format, arguments) != length) {
            line.clear();  // the same format and arguments cannot give another length
        }
        va_end(arguments);
    }
    say_line(printable_name(line));
}
