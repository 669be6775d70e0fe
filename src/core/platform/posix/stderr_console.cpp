#include "core/platform/stderr_console.hpp"

#include <cerrno>
#include <unistd.h>

namespace karv::platform {

bool stderr_is_terminal() {
    return ::isatty(STDERR_FILENO) == 1;
}

void write_stderr(std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(STDERR_FILENO, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

} // namespace karv::platform
