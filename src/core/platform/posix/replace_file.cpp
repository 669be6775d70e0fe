#include "core/platform/replace_file.hpp"

#include <cerrno>
#include <cstdio>

namespace karv::platform {

Status replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (std::rename(from.c_str(), to.c_str()) != 0)
        return io_error(errno);
    return success();
}

} // namespace karv::platform
