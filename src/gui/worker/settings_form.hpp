#pragma once
// The values of the Settings page, read and written as one record: three keys of the [wsl2]
// section of .wslconfig and the terminals' proxy from settings.json.

#include "core/settings/settings.hpp"

#include <string>

namespace karv::gui {

struct SettingsForm {
    std::string memory;                  // empty: the key is absent
    std::string processors;              // empty: the key is absent
    std::string networking_mode = "nat"; // lower case
    Proxy proxy;
    bool operator==(const SettingsForm&) const = default;
};

} // namespace karv::gui
