/*
 * Lists physical disks by running two PowerShell queries and turning their output into records.
 * The boot disk's number is fetched first, because each record is marked as boot or not by
 * comparing its index with that number. A failed query ends the listing with an error, while a
 * single element that cannot be read is just left out. The parsing functions work on text alone
 * and start no process.
 */
#include "core/disks/disks.hpp"

#include "core/process/listing_failure.hpp"
#include "core/text/ascii.hpp"
#include "core/util/clock.hpp"

#include <limits>
#include <nlohmann/json.hpp>

namespace karv {
namespace {

using text::parse_decimal;
using text::trim;

using nlohmann::json;
using namespace std::chrono_literals;

// The answer is read as a single number, so the query stops at the first boot partition.
constexpr const char* kBootDiskScript = "Get-CimInstance Win32_DiskPartition | Where-Object "
                                        "BootPartition | Select-Object -First 1 -ExpandProperty "
                                        "DiskIndex";
constexpr const char* kDiskScript = "Get-CimInstance Win32_DiskDrive | Select-Object DeviceID, "
                                    "Model, Size, Index, InterfaceType | ConvertTo-Json";

// A text key: absent or null gives none; any other type makes the element unreadable.
bool read_text(const json& element, const char* key, std::optional<std::string>& out) {
    auto it = element.find(key);
    if (it == element.end() || it->is_null())
        return true;
    if (!it->is_string())
        return false;
    out = it->get<std::string>();
    return true;
}

// A size that is missing, negative or of another type becomes 0 and the disk stays in the list,
// unlike a bad index, which drops it.
std::uint64_t read_size(const json& element) {
    auto it = element.find("Size");
    if (it == element.end())
        return 0;
    // is_number_integer is true for unsigned values too, so this test comes first; a value above
    // the signed 64-bit range must not be read as signed.
    if (it->is_number_unsigned())
        return it->get<std::uint64_t>();
    if (it->is_number_integer())
        return it->get<std::int64_t>() >= 0 ? static_cast<std::uint64_t>(it->get<std::int64_t>())
                                            : 0;
    if (it->is_string())
        return parse_decimal(it->get<std::string>(), std::numeric_limits<std::uint64_t>::max())
            .value_or(0);
    return 0;
}

std::optional<PhysicalDisk> read_disk(const json& element,
                                      std::optional<std::uint32_t> boot_index) {
    if (!element.is_object())
        return std::nullopt;
    std::optional<std::string> device_id, model, interface_type;
    if (!read_text(element, "DeviceID", device_id) || !read_text(element, "Model", model) ||
        !read_text(element, "InterfaceType", interface_type))
        return std::nullopt;
    // The index is the one key a disk cannot do without: the boot comparison needs it, and a
    // missing device id is built from it.
    auto index_it = element.find("Index");
    if (index_it == element.end() || index_it->is_null())
        return std::nullopt;
    std::uint64_t index = 0;
    if (index_it->is_number_unsigned())
        index = index_it->get<std::uint64_t>();
    else if (index_it->is_number_integer() && index_it->get<std::int64_t>() >= 0)
        index = static_cast<std::uint64_t>(index_it->get<std::int64_t>());
    else
        return std::nullopt;
    // Checked before the cast, which would turn 4294967296 into 0 and make the element pass for
    // disk 0.
    if (index > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;

    PhysicalDisk disk;
    disk.index = static_cast<std::uint32_t>(index);
    // Index 1 without a device id gives \\.\PHYSICALDRIVE1.
    disk.device_id = device_id ? *device_id : "\\\\.\\PHYSICALDRIVE" + std::to_string(disk.index);
    disk.model = model ? std::string(trim(*model)) : std::string();
    disk.interface_type = interface_type.value_or("");
    disk.size = read_size(element);
    // Without a boot index no disk is marked.
    disk.is_boot = boot_index && *boot_index == disk.index;
    return disk;
}

Result<RunOutput> powershell(const char* script) {
    // -NoProfile keeps a user's profile script from adding its own output to the text parsed here,
    // and -NonInteractive keeps PowerShell from waiting at a prompt.
    return run_captured({"powershell", "-NoProfile", "-NonInteractive", "-Command", script},
                        std::nullopt, time_limit(30s));
}

} // namespace

std::optional<std::uint32_t> parse_boot_index(std::string_view text) {
    auto value = parse_decimal(trim(text), std::numeric_limits<std::uint32_t>::max());
    if (!value)
        return std::nullopt;
    return static_cast<std::uint32_t>(*value);
}

bool cim_disks_readable(std::string_view text) {
    // ConvertTo-Json of no disks prints nothing.
    return trim(text).empty() || json::accept(trim(text));
}

std::vector<PhysicalDisk> parse_cim_disks(std::string_view text,
                                          std::optional<std::uint32_t> boot_index) {
    // With false as the last argument a syntax error gives a discarded value instead of an
    // exception; empty text ends the same way.
    auto parsed = json::parse(trim(text), nullptr, false);
    if (parsed.is_discarded() || parsed.is_null())
        return {};
    std::vector<PhysicalDisk> disks;
    auto take = [&](const json& element) {
        if (auto disk = read_disk(element, boot_index))
            disks.push_back(std::move(*disk));
    };
    // A bare value goes through the same reader, which refuses anything but an object, so a lone
    // number or string gives an empty list.
    if (parsed.is_array())
        for (const auto& element : parsed)
            take(element);
    else
        take(parsed);
    return disks;
}

Result<std::vector<PhysicalDisk>> list_physical_disks(bool include_boot) {
    // A query that fails is never "no disks", nor "no boot disk": the boot disk would be
    // offered for mounting.
    auto boot = powershell(kBootDiskScript);
    if (!boot)
        return std::move(boot).error();
    if (!listing_answered(*boot))
        return listing_failed("PowerShell Win32_DiskPartition query", *boot);
    auto boot_index = parse_boot_index(boot->stdout_text);
    // An empty answer means no partition was reported as boot, and the listing goes on. Text that
    // is not a number is an error, since going on would leave the boot disk unmarked.
    if (!boot_index && !trim(boot->stdout_text).empty())
        return listing_failed("PowerShell Win32_DiskPartition query", *boot);

    auto listing = powershell(kDiskScript);
    if (!listing)
        return std::move(listing).error();
    // Readability is tested here because parse_cim_disks returns an empty list for broken JSON,
    // which would look like a machine without disks.
    if (!listing_answered(*listing) || !cim_disks_readable(listing->stdout_text))
        return listing_failed("PowerShell Win32_DiskDrive query", *listing);
    auto disks = parse_cim_disks(listing->stdout_text, boot_index);
    if (!include_boot)
        std::erase_if(disks, [](const PhysicalDisk& d) { return d.is_boot; });
    return disks;
}

} // namespace karv
