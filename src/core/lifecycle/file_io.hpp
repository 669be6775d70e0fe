#pragma once
// Files and paths as the lifecycle handles them: UTF-8 path texts and Io errors from what
// std::filesystem and the standard streams report.

#include "core/error.hpp"

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace karv {

// "<system message> (os error N)", whichever category the code comes in.
Error io_error_from(const std::error_code& ec);
// The same for an operating-system error on one path, which it names: "<path>: <message>".
Error io_error_on(const std::filesystem::path& path, const std::error_code& ec);

// A path from UTF-8 text (environment values, names).
std::filesystem::path path_from_utf8(std::string_view text);
// A path as UTF-8 text, for messages and command lines (path::string() may throw on Windows).
std::string path_text(const std::filesystem::path& path);

// Replaces the file with the bytes as given (no conversion of line ends, no byte-order mark).
Status write_file_bytes(const std::filesystem::path& path, std::string_view bytes);

} // namespace karv
