#include "core/platform/file_identity.hpp"

#include "core/platform/win32/file_numbers.hpp"
#include "core/platform/win32/query_handle.hpp"

#include <windows.h>

#include <algorithm>
#include <cstring>

namespace karv::platform {
namespace win32 {
namespace {

// How a file system without FileIdInfo answers it: the class is unknown to it (invalid
// parameter), or its driver or redirector does not carry it (not supported, invalid function).
bool unsupported(DWORD error) {
    return error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED ||
           error == ERROR_INVALID_FUNCTION;
}

bool given(const std::optional<FileIdNumbers>& id) {
    return id && std::any_of(id->id.begin(), id->id.end(), [](std::uint8_t b) { return b != 0; });
}

// The id where the file system gives one; the index is asked for only where it does not.
std::optional<FileNumbers> numbers_of(HANDLE handle) {
    FileNumbers numbers;
    FILE_ID_INFO id_info{};
    if (GetFileInformationByHandleEx(handle, FileIdInfo, &id_info, sizeof id_info)) {
        FileIdNumbers id{.volume = id_info.VolumeSerialNumber};
        std::memcpy(id.id.data(), id_info.FileId.Identifier, id.id.size());
        numbers.id = id;
        if (given(numbers.id))
            return numbers;
    } else if (!unsupported(GetLastError())) {
        return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION index_info{};
    if (!GetFileInformationByHandle(handle, &index_info))
        return std::nullopt;
    numbers.index =
        FileIndexNumbers{.volume = index_info.dwVolumeSerialNumber,
                         .index = (static_cast<std::uint64_t>(index_info.nFileIndexHigh) << 32) |
                                  index_info.nFileIndexLow};
    return numbers;
}

} // namespace

std::optional<FileNumbers> file_numbers(const std::filesystem::path& path) {
    return read_by_handle(path, numbers_of);
}

std::optional<FileIdentity> identity_from(const FileNumbers& numbers) {
    if (given(numbers.id)) {
        FileIdentity identity{.volume = numbers.id->volume};
        std::memcpy(&identity.file_low, numbers.id->id.data(), sizeof identity.file_low);
        std::memcpy(&identity.file_high, numbers.id->id.data() + sizeof identity.file_low,
                    sizeof identity.file_high);
        return identity;
    }
    if (numbers.index && numbers.index->index != 0)
        return FileIdentity{.volume = numbers.index->volume, .file_low = numbers.index->index};
    return std::nullopt;
}

} // namespace win32

std::optional<FileIdentity> file_identity(const std::filesystem::path& path) {
    auto numbers = win32::file_numbers(path);
    return numbers ? win32::identity_from(*numbers) : std::nullopt;
}

} // namespace karv::platform
