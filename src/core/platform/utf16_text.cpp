#include "core/platform/utf16_text.hpp"

#include "core/text/unicode.hpp"

namespace karv::platform {

std::string utf16le_from_utf8(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size() * 2);
    for (char16_t unit : unicode::utf16_from_utf8(utf8, false)) {
        out += static_cast<char>(unit & 0xFF);
        out += static_cast<char>(unit >> 8);
    }
    return out;
}

std::string utf8_from_utf16le(std::string_view bytes) {
    return unicode::utf16_lossy(bytes.substr(0, bytes.size() - bytes.size() % 2), false);
}

std::string replace_invalid_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        char32_t c = 0;
        std::size_t length = unicode::decode_utf8(text, c);
        if (length == 0) {
            unicode::append_utf8(out, unicode::replacement_character);
            length = 1;
        } else {
            out += text.substr(0, length);
        }
        text.remove_prefix(length);
    }
    return out;
}

} // namespace karv::platform
