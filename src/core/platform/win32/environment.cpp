#include "core/platform/environment.hpp"

#include "core/platform/win32/text.hpp"

#include <windows.h>

namespace karv::platform {

using win32::narrow;
using win32::widen;

std::optional<std::string> get_env(std::string_view name) {
    std::wstring wname = widen(name);
    DWORD size = GetEnvironmentVariableW(wname.c_str(), nullptr, 0);
    if (size == 0)
        return GetLastError() == ERROR_ENVVAR_NOT_FOUND ? std::nullopt
                                                        : std::optional<std::string>("");
    std::wstring value(size, L'\0');
    DWORD got = GetEnvironmentVariableW(wname.c_str(), value.data(), size);
    value.resize(got);
    return narrow(value);
}

void set_env(std::string_view name, std::string_view value) {
    SetEnvironmentVariableW(widen(name).c_str(), widen(value).c_str());
}

void unset_env(std::string_view name) {
    SetEnvironmentVariableW(widen(name).c_str(), nullptr);
}

EnvList current_environment() {
    EnvList list;
    wchar_t* block = GetEnvironmentStringsW();
    if (!block)
        return list;
    for (const wchar_t* p = block; *p; p += wcslen(p) + 1) {
        std::wstring_view entry(p);
        // Entries such as "=C:=C:\\" name a drive's current folder; they start with '='.
        auto eq = entry.find(L'=', 1);
        if (eq == std::wstring_view::npos)
            continue;
        list.emplace_back(narrow(entry.substr(0, eq)), narrow(entry.substr(eq + 1)));
    }
    FreeEnvironmentStringsW(block);
    return list;
}

} // namespace karv::platform
