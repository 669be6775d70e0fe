#pragma once
// White space as Unicode defines it (the White_Space property), for text that people type.

#include <string_view>

namespace karv::unicode {

bool is_white_space(char32_t code_point);

// The text without the white space at both ends. Bytes that start no valid UTF-8 sequence are
// not white space and stay.
std::string_view trim_white_space(std::string_view text);

} // namespace karv::unicode
