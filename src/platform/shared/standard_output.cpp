// Standard output at the end of a program: one implementation for every
// system, since it needs only the C library.
#include "platform/standard_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

bool standard_output_written(const char* program) {
    errno = 0;
    if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) {
        return true;
    }
    // A failure met by an earlier print has left no number behind.
    const int error = errno;
    std::fprintf(stderr, "%s: cannot write to standard output: %s\n", program,
                 error != 0 ? std::strerror(error) : "an unknown error");
    return false;
}
