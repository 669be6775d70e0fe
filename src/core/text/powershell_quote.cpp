#include "core/text/powershell_quote.hpp"

namespace karv::text {

namespace {

// The length of the single quote that starts `rest`: 1 for ', 3 for the UTF-8 of U+2018 to
// U+201B (E2 80 98 to E2 80 9B), 0 for anything else.
std::size_t single_quote_at(std::string_view rest) {
    if (rest.front() == '\'')
        return 1;
    if (rest.size() >= 3 && rest[0] == '\xE2' && rest[1] == '\x80' &&
        static_cast<unsigned char>(rest[2]) >= 0x98 && static_cast<unsigned char>(rest[2]) <= 0x9B)
        return 3;
    return 0;
}

} // namespace

std::string powershell_single_quoted(std::string_view text) {
    std::string out = "'";
    for (std::size_t at = 0; at < text.size();) {
        std::size_t quote = single_quote_at(text.substr(at));
        if (quote == 0) {
            out += text[at++];
            continue;
        }
        out.append(text.substr(at, quote));
        out.append(text.substr(at, quote));
        at += quote;
    }
    return out + "'";
}

} // namespace karv::text
