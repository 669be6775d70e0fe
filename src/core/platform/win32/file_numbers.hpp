#pragma once
// The numbers by which Windows tells one file from another, as the file system gives them for an
// open file, and the identity they make. The choice between them stands apart from the calls
// that read them, so that it can be shown with numbers no file system at hand gives (a ReFS
// volume, one that numbers no files).

#include "core/platform/file_identity.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace karv::platform::win32 {

// FileIdInfo: the volume's 64-bit serial number and the file's 128-bit id on it. The pair is
// unique on one machine on every file system that gives it, ReFS (a Dev Drive) included.
struct FileIdNumbers {
    std::uint64_t volume = 0;
    std::array<std::uint8_t, 16> id{};
};

// The older file index: the volume's 32-bit serial number and a 64-bit index, which ReFS does not
// keep unique (two folders there can share both).
struct FileIndexNumbers {
    std::uint32_t volume = 0;
    std::uint64_t index = 0;
};

// What the file system gave for one file: the id where it supports FileIdInfo; the index where
// it does not, or gives the id as 0.
struct FileNumbers {
    std::optional<FileIdNumbers> id;
    std::optional<FileIndexNumbers> index;
};

// The numbers of what the path opens (links followed). None when it cannot be opened, or the
// file system fails a question otherwise than by not knowing FileIdInfo.
std::optional<FileNumbers> file_numbers(const std::filesystem::path& path);

// The identity the numbers make: the id's where it is given and not 0 (a file system without
// 128-bit ids gives 0, which names no file), otherwise the index's. None where neither is left:
// an index of 0 is how a file system that numbers no files answers (some network redirectors).
std::optional<FileIdentity> identity_from(const FileNumbers& numbers);

} // namespace karv::platform::win32
