#pragma once
// Files and paths as the lifecycle handles them: UTF-8 path texts (core/text/path_text.hpp)
// and Io errors from what std::filesystem and the standard streams report.

#include "core/error.hpp"
#include "core/text/path_text.hpp"

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace karv {

// "<system message> (os error N)", whichever category the code comes in.
Error io_error_from(const std::error_code& ec);
// The same for an operating-system error on one path, which it names: "<path>: <message>".
Error io_error_on(const std::filesystem::path& path, const std::error_code& ec);

// Replaces the file with the bytes as given (no conversion of line ends, no byte-order mark).
Status write_file_bytes(const std::filesystem::path& path, std::string_view bytes);

} // namespace karv
