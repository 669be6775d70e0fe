#pragma once
// Argument words as UTF-8 text, on both systems. On Windows the arguments come as
// UTF-16, which may hold unpaired surrogates; they travel as WTF-8 (UTF-8 extended to lone
// surrogates) so a path reaches the file system exactly as the operating system handed it over,
// while a text argument with such a code unit is refused as not valid Unicode.

#include "core/text/unicode.hpp"

#include <string>
#include <string_view>

namespace karv::cli {

// UTF-16 code units as WTF-8.
std::string wtf8_from_utf16(std::u16string_view units);
// The inverse of wtf8_from_utf16; bytes that are not WTF-8 become U+FFFD.
std::u16string utf16_from_wtf8(std::string_view bytes);

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
using unicode::is_valid_utf8;

} // namespace karv::cli
