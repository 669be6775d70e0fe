#include "core/platform/replace_file.hpp"

#include <windows.h>

namespace karv::platform {

Status replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED))
        return io_error(static_cast<int>(GetLastError()));
    return success();
}

} // namespace karv::platform
