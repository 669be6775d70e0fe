#pragma once
// WSL's own record of each registered distribution: the subkeys of the current user's Lxss key.
// Read only, except for one value, DefaultUid.

#include "core/error.hpp"
#include "core/platform/registry.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace karv {

inline constexpr std::string_view lxss_key_path =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Lxss";

// The name WSL gives a disk it makes itself; a record without VhdFileName names this one.
inline constexpr std::string_view default_vhd_file_name = "ext4.vhdx";

struct DistroRecord {
    std::string key;  // the subkey's name, the GUID in braces
    std::string name; // DistributionName, never empty
    std::filesystem::path base_path;
    // VhdFileName: the disk's file in base_path (a disk registered where it lies keeps its own
    // name). None when the value names no plain file in that folder: the disk is unknown.
    std::optional<std::string> vhd_file_name = std::string(default_vhd_file_name);
    std::uint32_t version = 2;
    std::uint32_t default_uid = 0;
    std::uint32_t flags = 0;
    std::optional<std::string> package_family_name;
    bool operator==(const DistroRecord&) const = default;

    // The disk file the record names: base_path joined with vhd_file_name; none when either is
    // unknown.
    std::optional<std::filesystem::path> disk_file() const;
};

// What kept a reading of the key from holding every distribution and its disk: nothing, the
// Lxss key that could not be opened, or one of its subkeys that could not be listed or opened,
// or whose VhdFileName names no plain file (a subkey that opens but names no distribution is no
// distribution).
enum class RecordsGap { None, Key, Record };

// A subkey that opens and names no distribution (DistributionName missing, empty or not text)
// yet has a BasePath: no distribution to look up, but WSL may keep a disk in that folder.
struct NamelessRecord {
    std::string key;
    std::filesystem::path base_path; // never empty
    // VhdFileName, read as a distribution's record reads it.
    std::optional<std::string> vhd_file_name = std::string(default_vhd_file_name);
    bool operator==(const NamelessRecord&) const = default;
};

// A folder that a record gives as the one holding a disk, and whose disk it is in a message: the
// distribution's name, or "the nameless WSL registry record {key}".
struct DiskFolder {
    std::string key;
    std::string owner;
    std::filesystem::path folder;
    std::optional<std::filesystem::path> disk; // the disk file in it, when the record names one
};

// One reading of the whole key: every record and which one is the default. A caller that looks
// up many names (the machine list) reads the key once instead of once or twice per name.
struct DistroRecords {
    std::vector<DistroRecord> records;      // in enumeration order
    std::vector<NamelessRecord> nameless;   // left out of `records`, in enumeration order
    std::optional<std::string> default_key; // DefaultDistribution as read, when readable
    RecordsGap gap = RecordsGap::None;      // a machine may be missing from `records`
    std::optional<std::string> unread_key;  // the first subkey that could not be read whole

    // The first record named exactly so (same bytes), as find_distro_record finds it.
    const DistroRecord* find(std::string_view name) const;
    // The name of the record whose key is exactly default_key, as default_distribution_name.
    std::optional<std::string> default_name() const;
    // Every folder a record gives for a disk: each named record's with a BasePath, then each
    // nameless one's. A check that keeps disks safe looks at all of them.
    std::vector<DiskFolder> disk_folders() const;
    // What could not be read, for a message, when gap is not None: "the WSL registry key", "the
    // WSL registry record {key}", or "a WSL registry record" when its name could not be listed.
    std::string unread_text() const;
};

// Opens the Lxss key for reading; Registry "cannot open the Lxss registry key — is WSL
// installed?" when it cannot.
Result<platform::RegistryKey> open_lxss_key();
// Every readable record in enumeration order; empty when the Lxss key cannot be opened.
std::vector<DistroRecord> list_distro_records();
// Every record, the nameless subkeys that have a BasePath, the default's key, and whether a
// distribution may be missing; empty when the Lxss key cannot be opened.
DistroRecords read_distro_records();
// The first record named exactly so; Registry "{}: not in the registry" when none is.
Result<DistroRecord> find_distro_record(std::string_view name);
// The name of the record that DefaultDistribution points at, when it can be told.
std::optional<std::string> default_distribution_name();
// Sets DefaultUid of the named distribution (REG_DWORD).
Status write_default_uid(std::string_view name, std::uint32_t uid);

// How one value is read: text from REG_SZ, REG_EXPAND_SZ or REG_MULTI_SZ (UTF-16LE; separators
// of a multi-string become line feeds, trailing NULs dropped); a 32-bit number from REG_DWORD or
// REG_DWORD_BIG_ENDIAN of exactly 4 bytes. None for anything else.
std::optional<std::string> registry_text(const std::optional<platform::RegValue>& value);
std::optional<std::uint32_t> registry_u32(const std::optional<platform::RegValue>& value);
// VhdFileName as a disk's file name: the text when it is a plain file name (not empty, not "."
// or "..", no "\\", "/", ":" or NUL), "ext4.vhdx" when the value is missing, none otherwise.
std::optional<std::string>
vhd_file_name_from_registry(const std::optional<platform::RegValue>& value);
// BasePath with a leading "\\?\" removed when the text is longer than 3 characters, and
// "\\?\UNC\server\share\…" read as the share "\\server\share\…".
std::filesystem::path base_path_from_registry(std::string_view text);

} // namespace karv
