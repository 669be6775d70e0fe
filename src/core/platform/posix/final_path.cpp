#include "core/platform/final_path.hpp"

#include <system_error>

namespace karv::platform {

std::optional<std::filesystem::path> final_path(const std::filesystem::path& path) {
    std::error_code ec;
    auto found = std::filesystem::canonical(path, ec);
    if (ec)
        return std::nullopt;
    return found;
}

} // namespace karv::platform
