#pragma once
// Measuring and cutting UTF-8 text for the console: by characters (Unicode scalar values) or by
// the columns a terminal gives them, never by bytes.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace karv::cli {

// The number of characters; a byte that starts no valid sequence counts as one.
std::size_t char_count(std::string_view text);
// The columns the text takes on a terminal: the sum of `char_width` of its characters; a byte
// that starts no valid sequence takes one.
std::size_t display_width(std::string_view text);
// The text split into pieces of at most `width` columns, never inside a character; a mark of
// width 0 stays with the character before it. A character wider than `width` makes a piece of
// its own.
std::vector<std::string> split_by_width(std::string_view text, std::size_t width);

} // namespace karv::cli
