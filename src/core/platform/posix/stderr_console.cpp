#include "core/platform/stderr_console.hpp"

#include <unistd.h>

namespace karv::platform {

bool stderr_is_terminal() {
    return ::isatty(STDERR_FILENO) == 1;
}

} // namespace karv::platform
