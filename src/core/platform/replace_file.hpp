#pragma once
// Renaming a file over another one in a single step.

#include "core/error.hpp"

#include <filesystem>

namespace karv::platform {

// Renames `from` to `to`, replacing a file `to` that exists (never a folder); the error is the
// system's (Io).
Status replace_file(const std::filesystem::path& from, const std::filesystem::path& to);

} // namespace karv::platform
