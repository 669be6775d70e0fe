#include "core/platform/program_lookup.hpp"

#include <windows.h>

#include <string>

namespace karv::platform::lookup {

namespace {

// A folder the system names through a buffer-filling call (GetSystemDirectoryW and the like).
template <class Fill> std::optional<std::filesystem::path> folder_from(Fill fill) {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        UINT n = fill(buffer.data(), static_cast<UINT>(buffer.size()));
        if (n == 0)
            return std::nullopt;
        if (n < buffer.size()) {
            buffer.resize(n);
            return std::filesystem::path(buffer);
        }
        buffer.resize(n + 1);
    }
}

} // namespace

std::optional<std::filesystem::path> executable_dir() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0)
            return std::nullopt;
        if (n < buffer.size()) {
            buffer.resize(n);
            return std::filesystem::path(buffer).parent_path();
        }
        if (buffer.size() > 32768)
            return std::nullopt;
        buffer.resize(buffer.size() * 2);
    }
}

std::vector<std::filesystem::path> system_dirs() {
    std::vector<std::filesystem::path> dirs;
    if (auto system = folder_from([](wchar_t* b, UINT n) { return GetSystemDirectoryW(b, n); }))
        dirs.push_back(*system);
    if (auto windows = folder_from([](wchar_t* b, UINT n) { return GetWindowsDirectoryW(b, n); }))
        dirs.push_back(*windows);
    return dirs;
}

char path_separator() {
    return ';';
}

bool same_variable(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

} // namespace karv::platform::lookup
