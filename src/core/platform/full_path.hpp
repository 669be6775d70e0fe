#pragma once
// A path made absolute as the system reads it. The Windows C++ library finds no root in a share
// ("\\server\share\x"): std::filesystem::absolute makes it a folder of the current drive
// ("C:\server\share\x"), a place the user never named.

#include <filesystem>
#include <system_error>

namespace karv::platform {

// The path as a full path: on Windows as GetFullPathNameW reads it, a share keeping its
// "\\server\share" as the root, a relative path put in the current folder (of its drive), "."
// and ".." resolved; elsewhere std::filesystem::absolute. Sets `ec` and returns an empty path
// when the system cannot.
std::filesystem::path full_path(const std::filesystem::path& path, std::error_code& ec);

// Whether a path that begins with two separators names a share, "\\server\share" or
// "//server/share": on Windows it does; elsewhere "//x" is the folder "/x".
#ifdef _WIN32
inline constexpr bool two_separators_name_a_share = true;
#else
inline constexpr bool two_separators_name_a_share = false;
#endif

} // namespace karv::platform
