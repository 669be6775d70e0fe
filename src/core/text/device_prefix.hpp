#pragma once
// Windows reads "\\?\C:\x", "\\.\C:\x" and "\??\C:\x" as the folder C:\x, and
// "\\?\UNC\server\share" as \\server\share: WSL itself writes such paths, and a user may copy
// one. The C++ library takes them for other paths ("\\?\C:\x" made absolute is "Z:\?\C:\x"), so
// a path a user typed, and a path compared with another, is read without the prefix first.

#include <string>
#include <string_view>

namespace karv::text {

// The path's text with a device prefix before a drive letter or "UNC" taken off as Windows reads
// it: "C:\…" and "\\server\share\…". Any other text, a device such as "\\.\PHYSICALDRIVE1" or a
// volume's name included, comes back unchanged.
std::string without_device_prefix(std::string_view path);

} // namespace karv::text
