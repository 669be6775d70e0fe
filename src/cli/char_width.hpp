#pragma once
// How many columns of a terminal one character takes.

#include <cstddef>

namespace karv::cli {

// 2 for East Asian wide and fullwidth characters (Han, kana, Hangul syllables, fullwidth forms)
// and emoji; 0 for combining marks, zero-width characters (U+200B to U+200F, U+2060, U+FEFF)
// and variation selectors, which draw onto the character before them; 1 for every other one.
std::size_t char_width(char32_t c);

} // namespace karv::cli
