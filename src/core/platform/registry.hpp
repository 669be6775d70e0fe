#pragma once
// The current user's registry (HKEY_CURRENT_USER): open keys, enumerate subkeys, read values as
// their type and raw bytes, write values. The posix stand-in keeps the same typed values in files
// under $XDG_STATE_HOME/karv-host/registry/, so the value-type rules run unchanged on Linux; a key
// whose folder or values file this user may not read, or whose values file is no JSON object,
// cannot be opened there, as a key whose security denies reading cannot on Windows.

#include "core/error.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace karv::platform {

// Value types, numbered as Windows numbers them.
enum class RegType : std::uint32_t {
    None = 0,
    Sz = 1,
    ExpandSz = 2,
    Binary = 3,
    Dword = 4,
    DwordBigEndian = 5,
    Link = 6,
    MultiSz = 7,
    Qword = 11,
};

// One value as stored: its type (any number, known or not) and its raw bytes.
struct RegValue {
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
    bool operator==(const RegValue&) const = default;
};

// The access a key is opened with (KEY_READ 0x20019, KEY_WRITE 0x20006).
enum class RegAccess { Read, Write };

// REG_SZ data as Windows stores it: UTF-16LE with a terminating NUL.
RegValue reg_sz_value(std::string_view utf8);
// REG_DWORD data: four little-endian bytes.
RegValue reg_dword_value(std::uint32_t value);

// An open key; closed when the object goes (a failure to close is ignored).
class RegistryKey {
  public:
    RegistryKey(RegistryKey&&) noexcept;
    RegistryKey& operator=(RegistryKey&&) noexcept;
    ~RegistryKey();

    // Opens an existing key below HKEY_CURRENT_USER ("Software\\..."); the error is the system's
    // ("<message> (os error N)").
    static Result<RegistryKey> open_current_user(std::string_view path, RegAccess access);
    // Opens HKEY_CURRENT_USER\path for reading and writing, creating missing keys. For the
    // simulated host and tests; the product never creates keys.
    static Result<RegistryKey> create_current_user(std::string_view path);

    // Opens an existing subkey of this key.
    Result<RegistryKey> open_subkey(std::string_view name, RegAccess access) const;
    // Opens a subkey for reading and writing, creating it when missing (fakes and tests).
    Result<RegistryKey> create_subkey(std::string_view name) const;
    // Removes a subkey with everything below it; a missing subkey is success (fakes and tests).
    Status delete_subkey(std::string_view name) const;

    // The names of the subkeys in enumeration order, and whether every index gave one: an index
    // whose name cannot be fetched or is not valid UTF-16 is skipped.
    struct SubkeyNames {
        std::vector<std::string> names;
        bool complete = true;
    };
    SubkeyNames read_subkey_names() const;
    std::vector<std::string> subkey_names() const { return read_subkey_names().names; }
    // One value; none when it is missing or cannot be read.
    std::optional<RegValue> query_value(std::string_view name) const;

    Status set_value(std::string_view name, const RegValue& value) const;
    Status set_dword(std::string_view name, std::uint32_t value) const;
    Status set_string(std::string_view name, std::string_view utf8) const;
    // Removes one value; a missing value is success (fakes and tests).
    Status delete_value(std::string_view name) const;

    struct Impl;

  private:
    explicit RegistryKey(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace karv::platform
