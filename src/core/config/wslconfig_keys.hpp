#pragma once
// The keys of .wslconfig looked up and changed the way WSL reads the file: section names and
// keys compared without regard to ASCII letter case, every section of one name read as one, and
// the first value of a key the one that counts. A [WSL2] the user wrote is WSL's [wsl2].

#include "core/config/ini.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace karv {

// The first value of the key in the sections of that name, or `fallback` when there is none.
std::string wslconfig_value(const IniDocument& doc, std::string_view section, std::string_view key,
                            std::string_view fallback);

// Every value of the key in the sections of that name is removed, whatever its letter case, so
// no older value can be the one WSL reads; with a value, the key is then added as the last pair
// of the first section of that name, and a section that is not there at the end of the document.
// Nothing else changes.
void set_wslconfig_key(IniDocument& doc, std::string_view section, std::string_view key,
                       const std::optional<std::string>& value);

} // namespace karv
