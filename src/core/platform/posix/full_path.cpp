#include "core/platform/full_path.hpp"

namespace karv::platform {

std::filesystem::path full_path(const std::filesystem::path& path, std::error_code& ec) {
    return std::filesystem::absolute(path, ec);
}

} // namespace karv::platform
