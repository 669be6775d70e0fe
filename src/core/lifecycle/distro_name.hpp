#pragma once
// The names a new distribution may take. A new name ends up in folder paths, in the cloud-init
// seed and on a root command line, so only the characters WSL itself accepts for a new
// distribution pass. Names of distributions that already exist are never put through this.

#include "core/error.hpp"

#include <string_view>

namespace karv {

// Success for ASCII letters, digits, ".", "_" and "-", not ending in "." (so neither "." nor
// "..") and never "cache" in any letter case (the download cache's folder); otherwise the
// error "{}: invalid distribution name".
Status check_new_distro_name(std::string_view name);

} // namespace karv
