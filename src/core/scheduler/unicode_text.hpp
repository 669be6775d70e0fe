#pragma once
// The few Unicode character classes the task checks need, on UTF-8 text.

#include <string>
#include <string_view>
#include <vector>

namespace karv::text {

// The code points of UTF-8 text; a malformed byte reads as U+FFFD.
std::vector<char32_t> code_points(std::string_view utf8);
std::string to_utf8(const std::vector<char32_t>& points);

bool is_white_space(char32_t c);
// A character of the general category Nd (decimal digits of every script).
bool is_decimal_digit(char32_t c);
// White space (Unicode's White_Space property) removed at both ends.
std::string trim_white_space(std::string_view utf8);
// Upper case for ASCII and Latin-1 and the two letters whose upper case is ASCII (dotless i,
// long s); other characters stay as they are.
std::string to_upper(std::string_view utf8);

} // namespace karv::text
