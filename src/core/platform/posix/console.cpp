#include "core/platform/console.hpp"

#include <csignal>
#include <sys/ioctl.h>
#include <unistd.h>

namespace karv::platform {

void prepare_console() {
    // `karv list | head -c0`: a reader that went away makes writes fail with EPIPE, which the
    // printers ignore, instead of killing the process before it reaches its own exit status.
    std::signal(SIGPIPE, SIG_IGN);
}

void restore_console() {}

std::optional<std::size_t> stdout_terminal_width() {
    if (::isatty(STDOUT_FILENO) != 1)
        return std::nullopt;
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0)
        return std::nullopt;
    return static_cast<std::size_t>(size.ws_col);
}

} // namespace karv::platform
