#include <unistd.h>

#include "platform/standard_output.h"

bool standard_error_is_terminal() {
    return isatty(STDERR_FILENO) != 0;
}
