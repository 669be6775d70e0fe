#include "core/platform/file_attributes.hpp"

#include <windows.h>

namespace karv::platform {

bool is_sparse_file(const std::filesystem::path& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    return (attributes & FILE_ATTRIBUTE_SPARSE_FILE) != 0;
}

} // namespace karv::platform
