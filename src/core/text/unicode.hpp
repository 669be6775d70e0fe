#pragma once
// UTF-8 and UTF-16 conversions: strict decoding, lossy decoding (malformed input becomes U+FFFD)
// and WTF-8, the UTF-8 form of UTF-16 that may hold unpaired surrogates (as Windows file names
// and arguments may).

#include <cstddef>
#include <string>
#include <string_view>

namespace karv::unicode {

constexpr char32_t replacement_character = 0xFFFD;

// The UTF-8 form of a code point; a lone surrogate becomes its own three bytes (WTF-8).
void append_utf8(std::string& out, char32_t code_point);

// Decodes the one sequence at the start of `bytes`: its length, 0 when the bytes start no valid
// sequence. Overlong forms and values above U+10FFFF are refused, and so are surrogates unless
// `allow_surrogates` (WTF-8).
std::size_t decode_utf8(std::string_view bytes, char32_t& code_point,
                        bool allow_surrogates = false);

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view bytes);

// The UTF-8 bytes with each maximal malformed subpart replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// UTF-8 of UTF-16 code units; an unpaired surrogate becomes U+FFFD, or with
// `keep_lone_surrogates` stays as its WTF-8 bytes.
std::string utf8_from_utf16(std::u16string_view units, bool keep_lone_surrogates);

// UTF-16 bytes of either byte order; an unpaired surrogate or an odd last byte becomes U+FFFD.
std::string utf16_lossy(std::string_view bytes, bool big_endian);

// UTF-16 code units of UTF-8 (of WTF-8 with `allow_surrogates`); each byte that starts no valid
// sequence becomes U+FFFD.
std::u16string utf16_from_utf8(std::string_view bytes, bool allow_surrogates);

} // namespace karv::unicode
