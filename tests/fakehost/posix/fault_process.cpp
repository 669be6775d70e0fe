#include "fakehost/fault.hpp"

#include <chrono>
#include <signal.h>
#include <thread>
#include <unistd.h>

namespace fake {

long caller_process_id() {
    return static_cast<long>(::getppid());
}

void wait_for_caller_to_go(int seconds) {
    pid_t caller = ::getppid();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (::getppid() == caller && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

void crash_now() {
    // SIGKILL leaves no core file behind, unlike SIGSEGV or SIGABRT.
    ::kill(::getpid(), SIGKILL);
    for (;;)
        ::pause();
}

bool has_console() {
    return true;
}

} // namespace fake
