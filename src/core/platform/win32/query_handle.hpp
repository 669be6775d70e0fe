#pragma once
// A handle to what a path opens, asked for no access, for reading its name or its numbers.

#include <windows.h>

#include <filesystem>
#include <optional>

namespace karv::platform::win32 {

// What `read` gives for a handle to what the path opens (links followed); none when the path
// cannot be opened. No access is asked for: the name and numbers of a disk that a running machine
// holds open without sharing can still be read. Folders open only with backup semantics.
template <class Read>
auto read_by_handle(const std::filesystem::path& path, Read read) -> decltype(read(HANDLE{})) {
    HANDLE handle =
        CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;
    auto result = read(handle);
    CloseHandle(handle);
    return result;
}

} // namespace karv::platform::win32
