#include "core/platform/os_error.hpp"

#include "core/platform/win32/text.hpp"

#include <windows.h>

namespace karv::platform {

std::string os_error_text(int code) {
    wchar_t* buffer = nullptr;
    DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text(buffer ? buffer : L"", n);
    if (buffer)
        LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
        text.pop_back();
    if (text.empty())
        return "unknown error";
    return win32::narrow(text);
}

int last_os_error() {
    return static_cast<int>(GetLastError());
}

} // namespace karv::platform
