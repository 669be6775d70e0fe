#include "core/platform/codepage.hpp"

#include "core/platform/win32/console_code_page.hpp"
#include "core/platform/win32/text.hpp"
#include "core/text/unicode.hpp"

#include <cwchar>
#include <windows.h>

namespace karv::platform {

unsigned console_output_code_page() {
    // The program switches its console to UTF-8 for its own output; the tools it runs hidden
    // have no console and write in the code page the user's console had.
    if (unsigned before = win32::console_code_page_before_utf8())
        return before;
    return GetConsoleOutputCP();
}

namespace {

// The OEM code page that the system was set up with, which a new console (an elevated cmd.exe's
// among them) starts in. GetOEMCP cannot tell it here: the application manifest makes UTF-8 the
// process code page, and GetOEMCP then answers 65001 as well.
unsigned system_oem_code_page() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\Nls\\CodePage", 0,
                      KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
        wchar_t value[16] = {};
        DWORD size = sizeof value - sizeof(wchar_t);
        DWORD type = 0;
        LSTATUS status =
            RegQueryValueExW(key, L"OEMCP", nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
        RegCloseKey(key);
        if (status == ERROR_SUCCESS && type == REG_SZ) {
            unsigned long number = std::wcstoul(value, nullptr, 10);
            if (number != 0 && IsValidCodePage(static_cast<UINT>(number)))
                return static_cast<unsigned>(number);
        }
    }
    DWORD number = 0;
    if (GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_IDEFAULTCODEPAGE | LOCALE_RETURN_NUMBER,
                       reinterpret_cast<LPWSTR>(&number), sizeof number / sizeof(wchar_t)) > 0 &&
        number != 0 && IsValidCodePage(number))
        return number;
    return GetOEMCP();
}

} // namespace

unsigned oem_code_page() {
    static const unsigned code_page = system_oem_code_page();
    return code_page;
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

std::optional<std::string> utf8_to_code_page(std::string_view text, unsigned code_page) {
    if (!unicode::is_valid_utf8(text))
        return std::nullopt;
    if (text.empty() || code_page == CP_UTF8)
        return std::string(text);
    if (!IsValidCodePage(code_page))
        return std::nullopt;
    std::wstring wide = win32::widen(text);
    // WC_NO_BEST_FIT_CHARS keeps a look-alike from standing in for a character the code page
    // lacks ("e" for "ě"); such a character becomes the default one, which the flag reports.
    BOOL used_default = FALSE;
    int n = WideCharToMultiByte(code_page, WC_NO_BEST_FIT_CHARS, wide.data(),
                                static_cast<int>(wide.size()), nullptr, 0, nullptr, &used_default);
    if (n <= 0 || used_default)
        return std::nullopt;
    std::string bytes(static_cast<std::size_t>(n), '\0');
    n = WideCharToMultiByte(code_page, WC_NO_BEST_FIT_CHARS, wide.data(),
                            static_cast<int>(wide.size()), bytes.data(), n, nullptr, &used_default);
    if (n <= 0 || used_default)
        return std::nullopt;
    bytes.resize(static_cast<std::size_t>(n));
    // Two characters that share one byte would not both come back as they were.
    if (code_page_to_utf8(bytes, code_page) != std::optional<std::string>(text))
        return std::nullopt;
    return bytes;
}

} // namespace karv::platform
