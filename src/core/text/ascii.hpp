#pragma once
// ASCII-only text helpers for reading the output of tools and files: white space, trimming,
// letter case and hex digits. Bytes above 0x7F pass through untouched.

#include <string>
#include <string_view>

namespace karv::text {

// Space, tab, line feed, carriage return, vertical tab or form feed.
bool is_space(char c);

// The text without the ASCII white space at both ends.
std::string_view trim(std::string_view text);

// The text with the ASCII capital letters made small.
std::string lower(std::string_view text);

// The value of a hex digit of either case; -1 for any other character.
int hex_digit_value(char c);

} // namespace karv::text
