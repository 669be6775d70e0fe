#pragma once
// Everything the program can find out about one distribution: what cannot be found stays empty,
// false or zero. Only a WSL that cannot answer (broken, missing, or silent for a minute) is an
// error, since "stopped" or "no address" would then be a guess.

#include "core/error.hpp"
#include "core/info/probe_output.hpp"
#include "core/registry/registry.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace karv {

struct DistroDetails {
    std::string name;
    bool is_default = false;
    bool running = false;
    bool managed = false;
    bool from_store = false;
    bool sparse = false;
    std::uint32_t version = 2;
    std::uint32_t default_uid = 0;
    std::optional<std::filesystem::path> base_path;
    std::optional<std::filesystem::path> disk; // the file its record names, WSL 2 only
    std::uint64_t disk_size = 0;
    // Asked inside the distribution, only while it runs.
    std::optional<std::string> release;
    std::optional<std::string> ipv4;
    std::optional<DiskUsage> usage;
};

// With `probe`, a running distribution is also asked for its release, address and disk usage;
// nothing ever runs inside a stopped one (that would start it).
Result<DistroDetails> distribution_details(std::string_view name, bool probe);
// The same with the registry's records already read: a list of machines reads them once and
// looks every name up in that one reading.
Result<DistroDetails> distribution_details(std::string_view name, bool probe,
                                           const DistroRecords& registry);

// PRETTY_NAME of the distribution's /etc/os-release.
Result<std::optional<std::string>> distribution_pretty_name(std::string_view name);
// The first address that is not loopback; none unless the distribution runs.
Result<std::optional<std::string>> distribution_ipv4(std::string_view name);
// The root file system's use; none unless the distribution runs.
Result<std::optional<DiskUsage>> disk_usage(std::string_view name);

} // namespace karv
