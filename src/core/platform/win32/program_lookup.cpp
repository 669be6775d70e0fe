#include "core/platform/program_lookup.hpp"

#include "core/text/ascii.hpp"
#include "core/text/path_text.hpp"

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

// The Windows folder every session shares. On a Remote Desktop session host GetWindowsDirectoryW
// gives a program that is not marked terminal-server aware, as karv.exe is not, a Windows folder
// private to each user, which holds no explorer.exe of Windows.
std::optional<std::filesystem::path> windows_folder() {
    return folder_from([](wchar_t* b, UINT n) { return GetSystemWindowsDirectoryW(b, n); });
}

bool is_separator(char c) {
    return c == '\\' || c == '/';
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

std::optional<std::filesystem::path> system_folder() {
    return folder_from([](wchar_t* b, UINT n) { return GetSystemDirectoryW(b, n); });
}

std::optional<std::filesystem::path> system_program(std::string_view name) {
    auto lowered = text::lower(std::string(name));
    if (lowered == "explorer.exe") {
        auto windows = windows_folder();
        return windows ? std::optional(*windows / L"explorer.exe") : std::nullopt;
    }
    auto system = system_folder();
    if (!system)
        return std::nullopt;
    if (lowered == "powershell.exe")
        return *system / L"WindowsPowerShell" / L"v1.0" / L"powershell.exe";
    for (const char* own :
         {"cmd.exe", "wsl.exe", "netsh.exe", "diskpart.exe", "schtasks.exe", "chcp.com"})
        if (lowered == own)
            return *system / path_from_utf8(lowered);
    return std::nullopt;
}

bool absolute_entry(std::string_view entry) {
    bool drive_root = entry.size() >= 3 && entry[1] == ':' && is_separator(entry[2]) &&
                      ((entry[0] | 0x20) >= 'a' && (entry[0] | 0x20) <= 'z');
    bool share = entry.size() >= 3 && is_separator(entry[0]) && is_separator(entry[1]);
    return drive_root || share;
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
