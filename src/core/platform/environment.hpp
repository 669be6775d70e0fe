#pragma once
// The process environment: read, change, and the whole block in order.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace karv::platform {

using EnvList = std::vector<std::pair<std::string, std::string>>;

// The value of a variable; none when unset or not valid text.
std::optional<std::string> get_env(std::string_view name);
void set_env(std::string_view name, std::string_view value);
void unset_env(std::string_view name);
// The whole environment block, in its order.
EnvList current_environment();

} // namespace karv::platform
