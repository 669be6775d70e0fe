#pragma once
// File attributes that std::filesystem does not tell.

#include <filesystem>

namespace karv::platform {

// True when the file carries the sparse-file attribute (FILE_ATTRIBUTE_SPARSE_FILE on Windows;
// the posix stand-in calls a file sparse when fewer blocks are allocated than its length needs).
// False when the file cannot be looked up.
bool is_sparse_file(const std::filesystem::path& path);

} // namespace karv::platform
