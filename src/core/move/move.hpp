#pragma once
// Moving a distribution's virtual disk (and its registered location) to another folder, through
// `wsl.exe --manage <name> --move <folder>` in an elevated batch.

#include "core/error.hpp"

#include <filesystem>
#include <string_view>

namespace karv {

// After a batch that exits with 0, the registry's new location must differ from the old one
// ("{}: move reported success but the disk is still at {}") and be the target folder
// ("{}: move reported success but the disk is now at {} instead of {}").
Status move_distribution(std::string_view name, const std::filesystem::path& target);

// Two locations are the same when their components are: the separator ("\" or "/") and a
// trailing separator make no difference, letter case does.
bool same_location(const std::filesystem::path& a, const std::filesystem::path& b);

} // namespace karv
