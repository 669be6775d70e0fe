/*
 * Both conversions pass true so that lone surrogates survive the trip either way.
 */
#include "cli/path_text.hpp"

namespace karv::cli {

std::string wtf8_from_utf16(std::u16string_view units) {
    return unicode::utf8_from_utf16(units, true);
}

std::u16string utf16_from_wtf8(std::string_view bytes) {
    return unicode::utf16_from_utf8(bytes, true);
}

} // namespace karv::cli
