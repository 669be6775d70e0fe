#include "core/platform/console.hpp"

#include <windows.h>

namespace karv::platform {

void prepare_console() {
    // Tables draw with box-drawing characters and messages carry em dashes, all written as
    // UTF-8; without this the console shows them in its OEM code page as mojibake.
    SetConsoleOutputCP(CP_UTF8);
}

std::optional<std::size_t> stdout_terminal_width() {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out == nullptr || out == INVALID_HANDLE_VALUE)
        return std::nullopt;
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(out, &info))
        return std::nullopt; // redirected to a file or a pipe
    int width = info.srWindow.Right - info.srWindow.Left + 1;
    if (width <= 0)
        return std::nullopt;
    return static_cast<std::size_t>(width);
}

} // namespace karv::platform
