#include "cli/text_width.hpp"

namespace karv::cli {

namespace {

// The length in bytes of the character starting at `text[0]`.
std::size_t char_length(std::string_view text) {
    auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = lead < 0x80           ? 1
                         : (lead >> 5) == 0x06 ? 2
                         : (lead >> 4) == 0x0E ? 3
                         : (lead >> 3) == 0x1E ? 4
                                               : 1;
    if (length > text.size())
        return 1;
    for (std::size_t i = 1; i < length; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            return 1;
    return length;
}

} // namespace

std::size_t char_count(std::string_view text) {
    std::size_t count = 0;
    while (!text.empty()) {
        text.remove_prefix(char_length(text));
        ++count;
    }
    return count;
}

std::vector<std::string> split_chars(std::string_view text, std::size_t width) {
    std::vector<std::string> pieces;
    if (width == 0)
        width = 1;
    while (!text.empty()) {
        std::size_t bytes = 0;
        for (std::size_t chars = 0; chars < width && bytes < text.size(); ++chars)
            bytes += char_length(text.substr(bytes));
        pieces.emplace_back(text.substr(0, bytes));
        text.remove_prefix(bytes);
    }
    return pieces;
}

} // namespace karv::cli
