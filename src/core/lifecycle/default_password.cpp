#include "core/lifecycle/default_password.hpp"

#include "core/crypto/sha512_crypt.hpp"
#include "core/platform/credentials.hpp"

namespace karv {

Result<std::optional<std::string>> default_user_password_hash() {
    auto credential = platform::read_credential(platform::default_user_credential_target);
    if (!credential.ok())
        return std::move(credential).error();
    if (!credential->has_value() || (*credential)->secret.empty())
        return std::optional<std::string>{};
    auto hash = hash_password((*credential)->secret);
    if (!hash.ok())
        return std::move(hash).error();
    return std::optional<std::string>{std::move(*hash)};
}

} // namespace karv
