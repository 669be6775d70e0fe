#pragma once
// The one way between UTF-8 text and file-system paths. The Windows C++ library reads a narrow
// string given to std::filesystem::path (or a file stream) in the ANSI code page, not as UTF-8,
// so a profile such as "C:\Users\Zoë" would name another folder: every path is built from text
// with path_from_utf8 and turned back into text with path_text (scripts/check_paths.sh fails
// the build's checks on any other conversion). On Windows the text is WTF-8, UTF-8 extended to
// the lone surrogates that Windows allows in file names; elsewhere the bytes are the path.

#include <filesystem>
#include <string>
#include <string_view>

namespace karv {

// A path from UTF-8 text (arguments, environment values, names, registry values).
std::filesystem::path path_from_utf8(std::string_view text);
// A path as UTF-8 text, for messages, command lines and stored values.
std::string path_text(const std::filesystem::path& path);

} // namespace karv
