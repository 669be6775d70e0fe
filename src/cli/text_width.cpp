#include "cli/text_width.hpp"

#include "cli/char_width.hpp"
#include "core/text/unicode.hpp"

namespace karv::cli {

namespace {

struct Char {
    std::size_t bytes;
    std::size_t width;
};

// The character at the start of `text`. A lone surrogate of WTF-8 is one character; a byte
// that starts no valid sequence stands for one character of one column.
Char first_char(std::string_view text) {
    char32_t code_point = 0;
    std::size_t length = unicode::decode_utf8(text, code_point, true);
    if (length == 0)
        return {1, 1};
    return {length, char_width(code_point)};
}

} // namespace

std::size_t char_count(std::string_view text) {
    std::size_t count = 0;
    while (!text.empty()) {
        text.remove_prefix(first_char(text).bytes);
        ++count;
    }
    return count;
}

std::size_t display_width(std::string_view text) {
    std::size_t width = 0;
    while (!text.empty()) {
        auto c = first_char(text);
        text.remove_prefix(c.bytes);
        width += c.width;
    }
    return width;
}

std::vector<std::string> split_by_width(std::string_view text, std::size_t width) {
    std::vector<std::string> pieces;
    if (width == 0)
        width = 1;
    while (!text.empty()) {
        std::size_t bytes = 0;
        std::size_t used = 0;
        while (bytes < text.size()) {
            auto c = first_char(text.substr(bytes));
            if (used + c.width > width && used != 0)
                break;
            bytes += c.bytes;
            used += c.width;
        }
        pieces.emplace_back(text.substr(0, bytes));
        text.remove_prefix(bytes);
    }
    return pieces;
}

} // namespace karv::cli
