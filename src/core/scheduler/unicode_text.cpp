/*
 * Turns UTF-8 into code points, tests or changes them one at a time, and encodes the result again,
 * so that no step cuts through a multi-byte character. Trimming and upper-casing run between
 * code_points and to_utf8, while the two classifiers look at a single code point. Nothing is kept
 * between calls.
 */
#include "core/scheduler/unicode_text.hpp"

#include "core/text/unicode.hpp"

#include <array>

namespace karv::text {

std::vector<char32_t> code_points(std::string_view s) {
    std::vector<char32_t> out;
    while (!s.empty()) {
        char32_t cp = 0;
        size_t length = unicode::decode_utf8(s, cp);
        // Taking one byte when nothing decodes keeps the loop moving; with a length of 0 it would
        // read the same bytes forever.
        if (length == 0) {
            cp = unicode::replacement_character;
            length = 1;
        }
        out.push_back(cp);
        s.remove_prefix(length);
    }
    return out;
}

std::string to_utf8(const std::vector<char32_t>& points) {
    std::string out;
    for (char32_t cp : points)
        unicode::append_utf8(out, cp);
    return out;
}

// The range stops at 0x200A because the zero-width space 0x200B does not have the White_Space
// property.
bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// Each table entry stands for ten code points: 0x0660 covers 0x0660 to 0x0669, and 0x066A is no
// digit.
bool is_decimal_digit(char32_t c) {
    // The first digit (zero) of each run of ten digits in the category Nd.
    static constexpr std::array<char32_t, 64> zeros{
        0x0030,  0x0660,  0x06F0,  0x07C0,  0x0966,  0x09E6,  0x0A66,  0x0AE6,  0x0B66,  0x0BE6,
        0x0C66,  0x0CE6,  0x0D66,  0x0DE6,  0x0E50,  0x0ED0,  0x0F20,  0x1040,  0x1090,  0x17E0,
        0x1810,  0x1946,  0x19D0,  0x1A80,  0x1A90,  0x1B50,  0x1BB0,  0x1C40,  0x1C50,  0xA620,
        0xA8D0,  0xA900,  0xA9D0,  0xA9F0,  0xAA50,  0xABF0,  0xFF10,  0x104A0, 0x10D30, 0x11066,
        0x110F0, 0x11136, 0x111D0, 0x112F0, 0x11450, 0x114D0, 0x11650, 0x116C0, 0x11730, 0x118E0,
        0x11950, 0x11C50, 0x11D50, 0x11DA0, 0x11F50, 0x16A60, 0x16AC0, 0x16B50, 0x1D7CE, 0x1E140,
        0x1E2F0, 0x1E4F0, 0x1E950, 0x1FBF0};
    // The table has only the first of these runs. The range holds 50 code points, so this test
    // covers the other four.
    if (c >= 0x1D7CE && c <= 0x1D7FF) // five runs of mathematical digits in a row
        return true;
    for (char32_t zero : zeros)
        if (c >= zero && c < zero + 10)
            return true;
    return false;
}

std::string trim_white_space(std::string_view utf8) {
    auto points = code_points(utf8);
    size_t b = 0, e = points.size();
    while (b < e && is_white_space(points[b]))
        ++b;
    // For text that is all white space b has already reached e, so this loop does not run and the
    // result is empty.
    while (e > b && is_white_space(points[e - 1]))
        --e;
    // Text with nothing to trim is returned byte for byte; re-encoding would replace malformed
    // bytes with U+FFFD.
    if (b == 0 && e == points.size())
        return std::string(utf8);
    return to_utf8(std::vector<char32_t>(points.begin() + static_cast<long>(b),
                                         points.begin() + static_cast<long>(e)));
}

std::string to_upper(std::string_view utf8) {
    std::vector<char32_t> out;
    for (char32_t c : code_points(utf8)) {
        // Small letters lie 0x20 above their capitals here: 0xE9 becomes 0xC9. 0xF7 is the
        // division sign, and 0xFF has its capital outside Latin-1, so it is handled below.
        if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
            out.push_back(c - 0x20);
        else if (c == 0xDF) { // sharp s
            // One character becomes two, so the result can have more code points than the input.
            out.push_back('S');
            out.push_back('S');
        } else if (c == 0xFF)
            out.push_back(0x178);
        else if (c == 0xB5)
            out.push_back(0x39C);
        else if (c == 0x131)
            out.push_back('I');
        else if (c == 0x17F)
            out.push_back('S');
        else
            out.push_back(c);
    }
    return to_utf8(out);
}

} // namespace karv::text
