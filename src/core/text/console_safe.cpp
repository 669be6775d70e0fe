#include "core/text/console_safe.hpp"

#include "core/text/unicode.hpp"

namespace karv::text {

namespace {

bool is_control(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

} // namespace

std::string console_safe(std::string_view text) {
    std::string valid = unicode::utf8_lossy(text);
    std::string_view rest = valid;
    std::string out;
    out.reserve(valid.size());
    while (!rest.empty()) {
        char32_t c = 0;
        std::size_t length = unicode::decode_utf8(rest, c);
        bool line_end = c == '\r' && rest.size() > 1 && rest[1] == '\n';
        if (is_control(c) && c != '\t' && c != '\n' && !line_end) {
            unicode::append_utf8(out, unicode::replacement_character);
        } else {
            out.append(rest.substr(0, length));
        }
        rest.remove_prefix(length);
    }
    return out;
}

} // namespace karv::text
