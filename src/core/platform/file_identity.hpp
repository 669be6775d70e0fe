#pragma once
// Which file or folder a path opens, as the file system numbers it: two paths with one identity
// are one place, however they reach it (a share of this machine, a mapped drive, a bind mount,
// a link), also where the names the file system gives for them differ.

#include <cstdint>
#include <filesystem>
#include <optional>

namespace karv::platform {

struct FileIdentity {
    std::uint64_t volume = 0; // Windows: the volume's serial number; elsewhere the device
    // Windows: the file's 128-bit id on that volume, in two halves (a file system that gives only
    // a 64-bit file index has it in the low half); elsewhere the inode, in the low half.
    std::uint64_t file_low = 0;
    std::uint64_t file_high = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The identity of what the path opens (links followed). None when it does not exist, cannot be
// opened, or the file system gives no number for it.
std::optional<FileIdentity> file_identity(const std::filesystem::path& path);

} // namespace karv::platform
