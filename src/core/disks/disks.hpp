#pragma once
// Physical disks that can be offered to WSL (never the one Windows boots from), and mounting
// disks and disk images into WSL through `wsl.exe --mount` / `--unmount`: an image is tried
// without elevation first, a physical disk always needs an elevated batch.

#include "core/error.hpp"
#include "core/process/runner.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace karv {

struct PhysicalDisk {
    std::string device_id;
    std::string model;
    std::string interface_type;
    std::uint64_t size = 0;
    std::uint32_t index = 0;
    bool is_boot = false;
    bool operator==(const PhysicalDisk&) const = default;
};

struct MountOptions {
    std::optional<std::uint32_t> partition;
    std::optional<std::string> filesystem;
    std::optional<std::string> name;
    std::optional<std::string> options;
    bool vhd = false;  // the target is an image file
    bool bare = false; // attach only: the optional arguments are not passed
};

// Two PowerShell queries (boot disk, then the disks), each with a 30-second limit. A query that
// cannot run, fails, dies or answers what cannot be read is the error
// "PowerShell Win32_DiskPartition query failed — {its first lines}" (or Win32_DiskDrive).
// Unless `include_boot`, the boot disk is left out.
Result<std::vector<PhysicalDisk>> list_physical_disks(bool include_boot);
// Whether the disk query's output is JSON (or nothing, as for no disks).
bool cim_disks_readable(std::string_view text);
// The disk query's JSON (an array, or one bare object for one disk); never an error.
std::vector<PhysicalDisk> parse_cim_disks(std::string_view text,
                                          std::optional<std::uint32_t> boot_index);
// The boot-disk query's output as a disk number: trimmed, decimal, one leading "+" allowed.
std::optional<std::uint32_t> parse_boot_index(std::string_view text);

Args mount_arguments(std::string_view target, const MountOptions& options);
// Where the disk went, for the user: "/mnt/wsl/<name or the target's last part>", or the bare
// text.
std::string mount_point_text(std::string_view target, const MountOptions& options);
Result<std::string> mount_disk(std::string_view target, const MountOptions& options);
// Without a target every disk mounted into WSL is unmounted.
Status unmount_disk(const std::optional<std::string>& target);

} // namespace karv
