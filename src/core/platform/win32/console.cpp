#include "core/platform/console.hpp"

#include "core/platform/win32/console_code_page.hpp"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <io.h>

namespace karv::platform {

namespace {

std::atomic<unsigned> code_page_before{0};

// The console belongs to the shell that started the program too: it gets its code page back.
void restore_console_code_page() {
    if (unsigned before = code_page_before.load())
        SetConsoleOutputCP(before);
}

} // namespace

unsigned win32::console_code_page_before_utf8() {
    return code_page_before.load();
}

void prepare_console() {
    // Tables draw with box-drawing characters and messages carry em dashes, all written as
    // UTF-8; without this the console shows them in its OEM code page as mojibake. The code
    // page it had is remembered: hidden children still write their output in it.
    UINT before = GetConsoleOutputCP();
    if (before != 0 && before != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) {
        code_page_before.store(before);
        std::atexit(restore_console_code_page);
    }
    // Lines end with a bare line feed, as everywhere else: text mode would turn each into
    // CR LF (and split UTF-8 sequences across writes), so a redirected table or message would
    // not be the bytes the program printed.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

void restore_console() {
    restore_console_code_page();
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
