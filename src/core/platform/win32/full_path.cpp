#include "core/platform/full_path.hpp"

#include <windows.h>

#include <string>

namespace karv::platform {

std::filesystem::path full_path(const std::filesystem::path& path, std::error_code& ec) {
    ec.clear();
    std::wstring buffer(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(buffer.size()),
                                        buffer.data(), nullptr);
        if (length == 0) {
            ec.assign(static_cast<int>(GetLastError()), std::system_category());
            return {};
        }
        if (length < buffer.size()) {
            buffer.resize(length);
            return std::filesystem::path(buffer);
        }
        buffer.resize(length); // too small: `length` counts the terminating NUL
    }
    ec = std::make_error_code(std::errc::filename_too_long);
    return {};
}

} // namespace karv::platform
