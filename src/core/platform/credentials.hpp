#pragma once
// The current user's credential store: generic credentials by target name (Windows Credential
// Manager; the posix stand-in keeps one file per target, mode 0600, under
// $XDG_STATE_HOME/karv-host/credentials/).

#include "core/error.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace karv::platform {

struct Credential {
    std::string user;
    std::string secret;
    bool operator==(const Credential&) const = default;
};

// The target names the program uses.
inline constexpr std::string_view default_user_credential_target = "karv/default-user";
inline constexpr std::string_view proxy_credential_target = "karv/proxy";

// None when the store holds nothing under the target; an error when the store cannot be read.
Result<std::optional<Credential>> read_credential(std::string_view target);
// Creates or replaces the credential of the target (persisted on this machine).
Status write_credential(std::string_view target, const Credential& credential);
// Removes the credential of the target; a missing one is success.
Status delete_credential(std::string_view target);

} // namespace karv::platform
