#pragma once
// SHA-512 crypt ("$6$"), the password hash that /etc/shadow and cloud-init's hashed_passwd take.

#include "core/error.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace karv {

inline constexpr std::uint32_t sha512_crypt_default_rounds = 5000;

// Hashes the key with a setting "$6$salt" or "$6$rounds=N$salt" (the leading "$6$" may be left
// out; the salt ends at the next "$" or after 16 characters; rounds are clamped to
// 1000..999999999). The result is the full "$6$[rounds=N$]salt$hash" text; "rounds=" appears
// only when the setting gave it.
Result<std::string> sha512_crypt(std::string_view key, std::string_view setting);
// 16 random characters of [./0-9A-Za-z].
std::string random_crypt_salt();
// The hash of a password with a fresh random salt and the default rounds.
Result<std::string> hash_password(std::string_view password);

} // namespace karv
