#include "core/platform/file_identity.hpp"

#include <windows.h>

namespace karv::platform {

std::optional<FileIdentity> file_identity(const std::filesystem::path& path) {
    // No access asked for, as for a final path: a disk that a running machine holds open without
    // sharing still answers. Folders open only with backup semantics.
    HANDLE handle =
        CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    BOOL read = GetFileInformationByHandle(handle, &info);
    CloseHandle(handle);
    // A file system that numbers no files (some network redirectors) answers with index 0: no
    // identity to compare.
    if (!read || (info.nFileIndexHigh == 0 && info.nFileIndexLow == 0))
        return std::nullopt;
    return FileIdentity{info.dwVolumeSerialNumber,
                        (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) |
                            info.nFileIndexLow};
}

} // namespace karv::platform
