#pragma once
// Whether one path lies in a folder, as Windows finds it: the checks that keep one machine's
// disk out of another's way (move, delete, export) all ask this, and must agree.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace karv {

// Where `path` lies in `folder`: the components below the folder as the path spells them (none
// for the folder itself), or nothing when the path is outside. Both are made absolute and read
// as Windows reads a path's text: either separator, "." and ".." segments resolved, a trailing
// separator and ASCII letter case making no difference. A link or another spelling on the way
// (a short name, a second path to one folder) counts as the folder it reaches, also when the
// folder itself, or the path, does not exist (yet): their deepest existing folders are compared.
std::optional<std::vector<std::string>> place_in_folder(const std::filesystem::path& path,
                                                        const std::filesystem::path& folder);

// The path is the folder or lies anywhere inside it.
bool is_same_or_inside(const std::filesystem::path& path, const std::filesystem::path& folder);

} // namespace karv
