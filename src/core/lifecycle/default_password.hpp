#pragma once
// The initial password of the default user of every created distribution. It lives in the
// user's credential store (generic credential "karv/default-user", set with
// `cmdkey /generic:karv/default-user /user:box /pass`), never in a file of the program.

#include "core/error.hpp"

#include <optional>
#include <string>

namespace karv {

// Its SHA-512 crypt hash with a fresh salt; none while no password (or an empty one) is set.
// An error when the credential store cannot be read.
Result<std::optional<std::string>> default_user_password_hash();

} // namespace karv
