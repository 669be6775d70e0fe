#pragma once
// Lossy decoders of the Unicode encodings: every malformed sequence becomes U+FFFD.

#include <string>
#include <string_view>

namespace karv::unicode {

void append_utf8(std::string& out, char32_t code_point);
// The UTF-8 bytes with each maximal malformed subpart replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);
bool is_utf8(std::string_view bytes);
// UTF-16 of either byte order; an unpaired surrogate or an odd last byte becomes U+FFFD.
std::string utf16_lossy(std::string_view bytes, bool big_endian);

} // namespace karv::unicode
