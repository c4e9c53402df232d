#include <io.h>

#include <cstdio>

#include "platform/standard_output.h"

bool standard_error_is_terminal() {
    return _isatty(_fileno(stderr)) != 0;
}
