#include "core/text/white_space.hpp"

#include "core/text/unicode.hpp"

#include <algorithm>

namespace karv::unicode {

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

namespace {

// The length of the white-space character that starts `text`; 0 when it starts none.
std::size_t leading_white_space(std::string_view text) {
    char32_t c = 0;
    std::size_t length = decode_utf8(text, c);
    return length != 0 && is_white_space(c) ? length : 0;
}

// The length of the white-space character that ends `text`; 0 when it ends with none.
std::size_t trailing_white_space(std::string_view text) {
    const std::size_t longest = std::min<std::size_t>(4, text.size());
    for (std::size_t length = 1; length <= longest; ++length) {
        std::string_view tail = text.substr(text.size() - length);
        char32_t c = 0;
        if (decode_utf8(tail, c) == length)
            return is_white_space(c) ? length : 0;
    }
    return 0;
}

} // namespace

std::string_view trim_white_space(std::string_view text) {
    while (std::size_t length = leading_white_space(text))
        text.remove_prefix(length);
    while (std::size_t length = trailing_white_space(text))
        text.remove_suffix(length);
    return text;
}

} // namespace karv::unicode
