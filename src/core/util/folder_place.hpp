#pragma once
// Whether one path lies in a folder, as Windows finds it: the checks that keep one machine's
// disk out of another's way (move, delete, export) all ask this, and must agree.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace karv {

// Where `path` lies in `folder`: the components below the folder (none for the folder itself),
// as the path spells them or, when only the file system finds it there, as that names them; or
// nothing when the path is outside. Both are made absolute as the system does and read as
// Windows reads a path's text: a device prefix before the drive or share ("\\?\C:\…",
// "\\?\UNC\server\share\…") taken off, on Windows "\\server\share" kept as the root (never a
// folder of the current drive, and ".." never leaves it; elsewhere "//x" is the folder "/x"),
// either separator, "." and ".." segments resolved, a trailing separator and ASCII letter case
// making no difference. Then the file system is asked where each one is: the final path of the
// deepest existing folder of each (links followed, a second drive letter or a short name read as
// the folder it names), followed by the rest of it as written; and, failing that, which file the
// folder's deepest existing folder is, compared with each existing folder on the path's way (a
// share of this machine, a mapped drive, a bind mount). So a link or another name that leads to
// the folder or anywhere below it counts as that place, also when the folder itself, or the path,
// does not exist (yet).
std::optional<std::vector<std::string>> place_in_folder(const std::filesystem::path& path,
                                                        const std::filesystem::path& folder);

// The path is the folder or lies anywhere inside it.
bool is_same_or_inside(const std::filesystem::path& path, const std::filesystem::path& folder);

} // namespace karv
