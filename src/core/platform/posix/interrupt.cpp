#include "core/platform/interrupt.hpp"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace karv::platform {

namespace {

std::atomic<void (*)()> current_handler{nullptr};
int wake_fd = -1;

// Only async-signal-safe work here: the watcher thread does the rest.
extern "C" void on_sigint(int) {
    int saved = errno;
    char byte = 1;
    [[maybe_unused]] auto written = ::write(wake_fd, &byte, 1);
    errno = saved;
}

void watch(int read_fd) {
    char byte;
    for (;;) {
        auto n = ::read(read_fd, &byte, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        if (auto handler = current_handler.load())
            handler();
    }
}

} // namespace

void on_interrupt(void (*handler)()) {
    current_handler.store(handler);
    if (wake_fd >= 0)
        return;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return;
    wake_fd = fds[1];
    std::thread(watch, fds[0]).detach();
    struct sigaction action {};
    action.sa_handler = on_sigint;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
}

} // namespace karv::platform
