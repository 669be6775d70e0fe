#include "core/platform/stderr_console.hpp"

#include <windows.h>

namespace karv::platform {

bool stderr_is_terminal() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

} // namespace karv::platform
