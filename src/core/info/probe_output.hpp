#pragma once
// Readers of what three commands print inside a distribution: /etc/os-release, `ip -4 addr show`
// and `df -B1 /`. Pure functions, usable without running anything.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace karv {

// The use of a distribution's root file system, in bytes (`size` is the total, not used plus
// available).
struct DiskUsage {
    std::uint64_t size = 0;
    std::uint64_t used = 0;
    std::uint64_t available = 0;
    bool operator==(const DiskUsage&) const = default;
};

// The PRETTY_NAME value of an os-release text, with surrounding double quotes removed.
std::optional<std::string> os_release_pretty_name(std::string_view text);
// The IPv4 addresses of `ip -4 addr show`, in order, leaving out loopback: addresses in
// 127.0.0.0/8 and every address of the interface `lo` (recent WSL puts a second address,
// 10.255.255.254/32, there).
std::vector<std::string> ipv4_addresses(std::string_view text);
// The first line of `df -B1` output whose fields 2 to 4 are byte counts.
std::optional<DiskUsage> parse_df(std::string_view text);

} // namespace karv
