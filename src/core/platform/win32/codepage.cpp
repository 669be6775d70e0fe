#include "core/platform/codepage.hpp"

#include "core/platform/win32/console_code_page.hpp"
#include "core/platform/win32/text.hpp"

#include <windows.h>

namespace karv::platform {

unsigned console_output_code_page() {
    // The program switches its console to UTF-8 for its own output; the tools it runs hidden
    // have no console and write in the code page the user's console had.
    if (unsigned before = win32::console_code_page_before_utf8())
        return before;
    return GetConsoleOutputCP();
}

unsigned oem_code_page() {
    return GetOEMCP();
}

std::optional<std::string> code_page_to_utf8(std::string_view bytes, unsigned code_page) {
    if (bytes.empty())
        return std::string();
    if (!IsValidCodePage(code_page))
        return std::nullopt;
    // Without MB_ERR_INVALID_CHARS malformed input is replaced, never refused.
    int n =
        MultiByteToWideChar(code_page, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    if (n <= 0)
        return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    n = MultiByteToWideChar(code_page, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(),
                            n);
    if (n <= 0)
        return std::nullopt;
    wide.resize(static_cast<std::size_t>(n));
    return win32::narrow(wide);
}

} // namespace karv::platform
