#pragma once
// ASCII-only text helpers for reading the output of tools and files: white space, trimming,
// splitting, letter case and numbers. Bytes above 0x7F pass through untouched.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace karv::text {

// Space, tab, line feed, carriage return, vertical tab or form feed.
bool is_space(char c);

// The text without the ASCII white space at both ends.
std::string_view trim(std::string_view text);

// White space trimmed, then NUL characters at both ends, then white space again: a tool's
// output decoded from stray UTF-16 may leave NULs at the line ends.
std::string_view trim_tool_line(std::string_view line);

// Lines at line feeds, a carriage return at a line's end removed; a last line without a line
// feed counts, the empty piece after a final line feed does not.
std::vector<std::string_view> split_lines(std::string_view text);

// The words between runs of white space.
std::vector<std::string_view> split_fields(std::string_view line);

// The text with the ASCII capital letters made small.
std::string lower(std::string_view text);

// Decimal digits with at most one leading "+", no blanks, at most `maximum`; none otherwise.
std::optional<std::uint64_t> parse_decimal(std::string_view text, std::uint64_t maximum);

// The value of a hex digit of either case; -1 for any other character.
int hex_digit_value(char c);

} // namespace karv::text
