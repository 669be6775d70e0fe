#include "core/platform/file_attributes.hpp"

#include <sys/stat.h>

namespace karv::platform {

bool is_sparse_file(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    return static_cast<long long>(st.st_blocks) * 512 < static_cast<long long>(st.st_size);
}

} // namespace karv::platform
