#include "core/platform/interrupt.hpp"

#include <windows.h>

#include <atomic>

namespace karv::platform {

namespace {

std::atomic<void (*)()> current_handler{nullptr};
std::atomic<bool> installed{false};

// Windows calls this on a thread of its own.
BOOL WINAPI on_control(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;
    auto handler = current_handler.load();
    if (!handler)
        return FALSE;
    handler();
    return TRUE;
}

} // namespace

void on_interrupt(void (*handler)()) {
    current_handler.store(handler);
    if (!installed.exchange(true))
        SetConsoleCtrlHandler(on_control, TRUE);
}

} // namespace karv::platform
