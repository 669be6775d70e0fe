#pragma once
// The host facts behind program lookup, one set per backend.

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace karv::platform::lookup {

// The folder of the running executable, when it can be told.
std::optional<std::filesystem::path> executable_dir();
// The Windows system folder and the Windows folder, in that order (none on the posix stand-in).
std::vector<std::filesystem::path> system_dirs();
// The separator of the folders in PATH.
char path_separator();
// Whether two environment variable names are the same variable.
bool same_variable(std::string_view a, std::string_view b);

} // namespace karv::platform::lookup
