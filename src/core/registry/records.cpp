// Reading WSL's records: one DistroRecord per readable subkey of Lxss, in enumeration order.

#include "core/registry/registry.hpp"

#include "core/text/path_text.hpp"

namespace karv {

using platform::RegAccess;
using platform::RegistryKey;

namespace {

// A subkey that could not be read whole: a machine, or where its disk lies, may be missing.
void mark_unread(const std::string& subkey, DistroRecords& into) {
    into.gap = RecordsGap::Record;
    if (!into.unread_key)
        into.unread_key = subkey;
}

// One subkey into the reading: a record when it names a distribution, a nameless record when it
// gives only a folder, nothing when it gives neither, and the gap when it cannot be opened or
// names its disk with something that is no file name in its folder.
void read_record(const RegistryKey& lxss, const std::string& subkey, DistroRecords& into) {
    auto key = lxss.open_subkey(subkey, RegAccess::Read);
    if (!key) {
        mark_unread(subkey, into);
        return;
    }
    auto base_path =
        base_path_from_registry(registry_text(key->query_value("BasePath")).value_or(""));
    auto vhd_file_name = vhd_file_name_from_registry(key->query_value("VhdFileName"));
    auto name = registry_text(key->query_value("DistributionName"));
    if (!name || name->empty()) {
        if (base_path.empty())
            return;
        if (!vhd_file_name)
            mark_unread(subkey, into);
        into.nameless.push_back({subkey, std::move(base_path), std::move(vhd_file_name)});
        return;
    }
    if (!vhd_file_name)
        mark_unread(subkey, into);
    DistroRecord record;
    record.key = subkey;
    record.name = *name;
    record.base_path = std::move(base_path);
    record.vhd_file_name = std::move(vhd_file_name);
    record.version = registry_u32(key->query_value("Version")).value_or(2);
    record.default_uid = registry_u32(key->query_value("DefaultUid")).value_or(0);
    record.flags = registry_u32(key->query_value("Flags")).value_or(0);
    record.package_family_name = registry_text(key->query_value("PackageFamilyName"));
    into.records.push_back(std::move(record));
}

// The disk file in `folder` named `file_name`, when both are known.
std::optional<std::filesystem::path> disk_in(const std::filesystem::path& folder,
                                             const std::optional<std::string>& file_name) {
    if (folder.empty() || !file_name)
        return std::nullopt;
    return folder / path_from_utf8(*file_name);
}

void read_records(const RegistryKey& lxss, DistroRecords& into) {
    auto subkeys = lxss.read_subkey_names();
    if (!subkeys.complete)
        into.gap = RecordsGap::Record;
    for (const auto& subkey : subkeys.names)
        read_record(lxss, subkey, into);
}

} // namespace

const DistroRecord* DistroRecords::find(std::string_view name) const {
    for (const auto& record : records) {
        if (record.name == name)
            return &record;
    }
    return nullptr;
}

std::optional<std::string> DistroRecords::default_name() const {
    if (!default_key)
        return std::nullopt;
    for (const auto& record : records) {
        if (record.key == *default_key)
            return record.name;
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> DistroRecord::disk_file() const {
    return disk_in(base_path, vhd_file_name);
}

std::vector<DiskFolder> DistroRecords::disk_folders() const {
    std::vector<DiskFolder> folders;
    for (const auto& record : records)
        if (!record.base_path.empty())
            folders.push_back({record.key, record.name, record.base_path, record.disk_file()});
    for (const auto& record : nameless)
        folders.push_back({record.key, "the nameless WSL registry record " + record.key,
                           record.base_path, disk_in(record.base_path, record.vhd_file_name)});
    return folders;
}

std::string DistroRecords::unread_text() const {
    if (gap == RecordsGap::Key)
        return "the WSL registry key";
    if (unread_key)
        return "the WSL registry record " + *unread_key;
    return "a WSL registry record";
}

Result<RegistryKey> open_lxss_key() {
    auto key = RegistryKey::open_current_user(lxss_key_path, RegAccess::Read);
    if (!key)
        return Error::registry("cannot open the Lxss registry key — is WSL installed?");
    return key;
}

std::vector<DistroRecord> list_distro_records() {
    auto lxss = open_lxss_key();
    if (!lxss)
        return {};
    DistroRecords reading;
    read_records(*lxss, reading);
    return std::move(reading.records);
}

DistroRecords read_distro_records() {
    DistroRecords snapshot;
    auto lxss = open_lxss_key();
    if (!lxss) {
        snapshot.gap = RecordsGap::Key;
        return snapshot;
    }
    snapshot.default_key = registry_text(lxss->query_value("DefaultDistribution"));
    read_records(*lxss, snapshot);
    return snapshot;
}

Result<DistroRecord> find_distro_record(std::string_view name) {
    for (auto& record : list_distro_records()) {
        if (record.name == name)
            return std::move(record);
    }
    return Error::registry(std::string(name) + ": not in the registry");
}

std::optional<std::string> default_distribution_name() {
    return read_distro_records().default_name();
}

Status write_default_uid(std::string_view name, std::uint32_t uid) {
    auto record = find_distro_record(name);
    if (!record)
        return std::move(record).error();
    auto lxss = open_lxss_key();
    if (!lxss)
        return std::move(lxss).error();
    auto failure = [&](const Error& error) {
        return Error::registry(std::string(name) + ": cannot write DefaultUid — " + error.text());
    };
    auto key = lxss->open_subkey(record->key, RegAccess::Write);
    if (!key)
        return failure(key.error());
    auto written = key->set_dword("DefaultUid", uid);
    if (!written)
        return failure(written.error());
    return success();
}

} // namespace karv
