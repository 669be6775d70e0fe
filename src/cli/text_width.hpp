#pragma once
// Measuring and cutting UTF-8 text by characters (Unicode scalar values), not bytes, so that
// columns stay aligned for accented letters.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace karv::cli {

// The number of characters; a byte that starts no valid sequence counts as one.
std::size_t char_count(std::string_view text);
// The text split into pieces of at most `width` characters, never inside a character.
std::vector<std::string> split_chars(std::string_view text, std::size_t width);

} // namespace karv::cli
