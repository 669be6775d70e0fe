/*
 * Gathers the facts about one distribution from its registry record, its disk file and commands
 * run inside it through wsl. A missing record or disk leaves the defaults in place, while a failed
 * wsl query ends the whole lookup with its error, so no half-filled result is returned. The
 * address and disk usage queries check for themselves that the distribution runs; the release
 * query does not and relies on its caller.
 */
#include "core/info/details.hpp"

#include "core/lifecycle/wsl_stdout.hpp"
#include "core/platform/file_attributes.hpp"
#include "core/wsl/wsl.hpp"

#include <system_error>

namespace karv {
namespace {

// Only a WSL 2 record has a virtual disk: the file its record names, ext4.vhdx unless the disk
// was registered where it lies; a folder of the disk's name does not count.
std::optional<std::filesystem::path> disk_of(const DistroRecord& record) {
    auto path = record.disk_file();
    if (record.version != 2 || !path)
        return std::nullopt;
    // With an error code the check does not throw: a path that cannot be examined counts as no
    // disk.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(*path, ec))
        return std::nullopt;
    return path;
}

std::uint64_t file_length(const std::filesystem::path& path) {
    std::error_code ec;
    // On failure file_size gives the largest value its type holds, so the error code must be
    // tested before the size is used.
    auto size = std::filesystem::file_size(path, ec);
    return ec ? 0 : static_cast<std::uint64_t>(size);
}

} // namespace

Result<DistroDetails> distribution_details(std::string_view name, bool probe) {
    return distribution_details(name, probe, read_distro_records());
}

Result<DistroDetails> distribution_details(std::string_view name, bool probe,
                                           const DistroRecords& registry) {
    DistroDetails d;
    const DistroRecord* record = registry.find(name);
    if (record) {
        d.disk = disk_of(*record);
        if (d.disk)
            d.disk_size = file_length(*d.disk);
    }
    d.name = std::string(name);
    auto default_name = registry.default_name();
    d.is_default = default_name && *default_name == name;
    // Asked even without `probe`, so a plain lookup can also fail here.
    auto running = is_running(name);
    if (!running)
        return std::move(running).error();
    d.running = *running;
    d.managed = is_managed(name);
    // Without a record the version stays 2 and the uid 0, which then are defaults, not findings.
    if (record) {
        d.from_store = record->package_family_name && !record->package_family_name->empty();
        d.version = record->version;
        d.default_uid = record->default_uid;
        d.base_path = record->base_path;
    }
    d.sparse = d.disk && platform::is_sparse_file(*d.disk);
    // The running test guards the release query above all: `wsl -d` starts a stopped distribution.
    // The two later queries test again, so one that stops in between gives empty values.
    if (probe && d.running) {
        auto release = distribution_pretty_name(name);
        if (!release)
            return std::move(release).error();
        d.release = std::move(*release);
        auto ipv4 = distribution_ipv4(name);
        if (!ipv4)
            return std::move(ipv4).error();
        d.ipv4 = std::move(*ipv4);
        auto usage = disk_usage(name);
        if (!usage)
            return std::move(usage).error();
        d.usage = *usage;
    }
    return d;
}

Result<std::optional<std::string>> distribution_pretty_name(std::string_view name) {
    auto text = run_wsl_stdout({"-d", std::string(name), "--exec", "cat", "/etc/os-release"});
    if (!text)
        return std::move(text).error();
    return os_release_pretty_name(*text);
}

Result<std::optional<std::string>> distribution_ipv4(std::string_view name) {
    auto running = is_running(name);
    if (!running)
        return std::move(running).error();
    // Stopped is a success without a value, distinct from the error of a wsl that cannot answer.
    if (!*running)
        return std::optional<std::string>();
    auto text = run_wsl_stdout({"-d", std::string(name), "--exec", "ip", "-4", "addr", "show"});
    if (!text)
        return std::move(text).error();
    auto addresses = ipv4_addresses(*text);
    if (addresses.empty())
        return std::optional<std::string>();
    return std::optional<std::string>(addresses.front());
}

Result<std::optional<DiskUsage>> disk_usage(std::string_view name) {
    auto running = is_running(name);
    if (!running)
        return std::move(running).error();
    if (!*running)
        return std::optional<DiskUsage>();
    // -B1 makes df count in single bytes instead of its default blocks.
    auto text = run_wsl_stdout({"-d", std::string(name), "--exec", "df", "-B1", "/"});
    if (!text)
        return std::move(text).error();
    return parse_df(*text);
}

} // namespace karv
