#pragma once
// The stand-in host store of the posix backends: $XDG_STATE_HOME/karv-host/ (default
// ~/.local/state/karv-host/).

#include "core/error.hpp"

#include <filesystem>
#include <string_view>

namespace karv::platform::posix {

std::filesystem::path host_store_dir();
// Writes a file atomically (a temporary file beside it, then a rename) with the given mode.
Status write_file_atomically(const std::filesystem::path& path, std::string_view bytes,
                             unsigned mode);

} // namespace karv::platform::posix
