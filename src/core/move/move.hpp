#pragma once
// Moving a distribution's virtual disk (and its registered location) to another folder, through
// `wsl.exe --manage <name> --move <folder>` in an elevated batch.

#include "core/error.hpp"

#include <filesystem>
#include <string_view>

namespace karv {

Status move_distribution(std::string_view name, const std::filesystem::path& target);

// Two locations are the same when their components are: the separator ("\" or "/") and a
// trailing separator make no difference, letter case does.
bool same_location(const std::filesystem::path& a, const std::filesystem::path& b);

} // namespace karv
