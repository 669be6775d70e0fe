#include "core/platform/remove_tree.hpp"

#include <system_error>

namespace karv::platform {

// The library's removal looks at each entry without following links and unlinks a link.
Status remove_tree(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    if (ec)
        return io_error(ec.value());
    return success();
}

} // namespace karv::platform
