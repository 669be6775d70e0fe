#pragma once
// Wine keeps generic credentials in the registry, one key per target. A value of the wrong type
// there makes CredReadW fail with ERROR_REGISTRY_CORRUPT: a credential the store holds but
// cannot give back, as a damaged one on Windows.

#include "core/platform/registry.hpp"

#include <string>

namespace karv::win32_test {

// Damages the stored credential of `target`; false when there is no such key (not Wine's
// store, or nothing stored).
inline bool damage_wine_credential(const std::string& target) {
    auto key = platform::RegistryKey::open_current_user(
        "Software\\Wine\\Credential Manager\\Generic: " + target, platform::RegAccess::Write);
    return key.ok() && key->set_string("Password", "damaged").ok();
}

} // namespace karv::win32_test
