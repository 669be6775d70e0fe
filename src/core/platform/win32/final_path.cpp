#include "core/platform/final_path.hpp"

#include "core/platform/win32/query_handle.hpp"

#include "core/text/device_prefix.hpp"
#include "core/text/path_text.hpp"

#include <windows.h>

#include <string>

namespace karv::platform {

namespace {

// The handle's final path with its volume as a drive letter, or as a share for a network drive:
// "\\?\C:\…" or "\\?\UNC\server\share\…".
std::optional<std::wstring> final_path_of(HANDLE handle) {
    std::wstring buffer(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD length =
            GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()),
                                      FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0)
            return std::nullopt;
        if (length < buffer.size()) {
            buffer.resize(length);
            return buffer;
        }
        buffer.resize(length); // too small: `length` counts the terminating NUL
    }
    return std::nullopt;
}

} // namespace

std::optional<std::filesystem::path> final_path(const std::filesystem::path& path) {
    auto found = win32::read_by_handle(path, final_path_of);
    if (!found)
        return std::nullopt;
    return path_from_utf8(text::without_device_prefix(path_text(std::filesystem::path(*found))));
}

} // namespace karv::platform
