#pragma once
// The cloud-init seed of a created distribution: it creates the default user, names the host
// after the distribution and writes a few files on the first start.

#include "core/error.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace karv {

inline constexpr std::string_view default_user_name = "box";
inline constexpr std::uint32_t default_user_id = 1000;

// The seed for the distribution `name`. With a password hash (SHA-512 crypt) the user gets a
// usable password; without one its password is locked, which still lets wsl.exe log in and
// sudo needs none. The password itself never appears in the seed.
std::string render_user_data(std::string_view name,
                             const std::optional<std::string>& password_hash);

// USERPROFILE\.cloud-init, where WSL's cloud-init looks for seeds; not created here.
// USERPROFILE falls back to the current folder when unset or empty.
std::filesystem::path seed_folder();

// USERPROFILE\.cloud-init\<name>.user-data, where WSL's cloud-init looks for it; the folder is
// created. USERPROFILE falls back to the current folder when unset or empty. A name that is
// not usable as a file name (check_name_as_file_name) gives that check's error.
Result<std::filesystem::path> seed_path(std::string_view name);

} // namespace karv
