#pragma once
// Where the file system says a file or folder is: links (symbolic links, junctions) followed and
// every other spelling of it (letter case, short names, a second drive letter for one folder,
// a subst or mapped drive) read as the one place it names.

#include <filesystem>
#include <optional>

namespace karv::platform {

// The path of the file or folder as the file system names it: on Windows the final path of an
// open handle, as "C:\…" or "\\server\share\…"; elsewhere the canonical path. None when it does
// not exist or cannot be opened.
std::optional<std::filesystem::path> final_path(const std::filesystem::path& path);

} // namespace karv::platform
