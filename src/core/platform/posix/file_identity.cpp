#include "core/platform/file_identity.hpp"

#include <sys/stat.h>

namespace karv::platform {

std::optional<FileIdentity> file_identity(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return FileIdentity{.volume = static_cast<std::uint64_t>(info.st_dev),
                        .file_low = static_cast<std::uint64_t>(info.st_ino)};
}

} // namespace karv::platform
