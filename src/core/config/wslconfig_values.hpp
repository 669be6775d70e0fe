#pragma once
// The values of .wslconfig that WSL would refuse to read, caught before the file is written.

#include "core/error.hpp"

#include <string_view>

namespace karv {

// Success when WSL reads the value of the key in [wsl2]: never an empty value; for "memory" a
// whole number with one of the units B, KB, MB, GB or TB (any letter case); for "processors"
// a count of at least 1. Other keys take any value that is not empty.
Status check_wslconfig_value(std::string_view key, std::string_view value);

} // namespace karv
