#include "core/text/unicode.hpp"

namespace karv::unicode {

namespace {

bool is_high_surrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool is_low_surrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The length of the maximal malformed subpart at the start of `bytes`: a lead byte and the
// continuation bytes that could still have completed its sequence (at least one byte).
std::size_t malformed_length(std::string_view bytes) {
    auto lead = static_cast<unsigned char>(bytes[0]);
    if (lead < 0xC2 || lead > 0xF4)
        return 1;
    std::size_t need = lead <= 0xDF ? 1 : lead <= 0xEF ? 2 : 3;
    unsigned char lower = 0x80, upper = 0xBF;
    if (lead == 0xE0)
        lower = 0xA0;
    if (lead == 0xED)
        upper = 0x9F;
    if (lead == 0xF0)
        lower = 0x90;
    if (lead == 0xF4)
        upper = 0x8F;
    std::size_t length = 1;
    while (length <= need && length < bytes.size()) {
        auto c = static_cast<unsigned char>(bytes[length]);
        if (c < (length == 1 ? lower : 0x80) || c > (length == 1 ? upper : 0xBF))
            break;
        ++length;
    }
    return length;
}

} // namespace

void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::size_t decode_utf8(std::string_view bytes, char32_t& cp, bool allow_surrogates) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    unsigned char lead = byte(0);
    std::size_t length;
    char32_t min;
    if (lead < 0x80) {
        cp = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, cp = lead & 0x1F, min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, cp = lead & 0x0F, min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, cp = lead & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (bytes.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (byte(i) & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF)
        return 0;
    if (!allow_surrogates && (is_high_surrogate(cp) || is_low_surrogate(cp)))
        return 0;
    return length;
}

bool is_valid_utf8(std::string_view bytes) {
    while (!bytes.empty()) {
        char32_t cp = 0;
        std::size_t length = decode_utf8(bytes, cp);
        if (length == 0)
            return false;
        bytes.remove_prefix(length);
    }
    return true;
}

std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        char32_t cp = 0;
        std::size_t length = decode_utf8(bytes, cp);
        if (length == 0) {
            length = malformed_length(bytes);
            append_utf8(out, replacement_character);
        } else {
            out += bytes.substr(0, length);
        }
        bytes.remove_prefix(length);
    }
    return out;
}

std::string utf8_from_utf16(std::u16string_view units, bool keep_lone_surrogates) {
    std::string out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t unit = units[i];
        if (is_high_surrogate(unit) && i + 1 < units.size() && is_low_surrogate(units[i + 1])) {
            char32_t low = units[++i];
            append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        } else if (is_high_surrogate(unit) || is_low_surrogate(unit)) {
            append_utf8(out, keep_lone_surrogates ? unit : replacement_character);
        } else {
            append_utf8(out, unit);
        }
    }
    return out;
}

std::string utf16_lossy(std::string_view bytes, bool big_endian) {
    std::u16string units(bytes.size() / 2, u'\0');
    for (std::size_t u = 0; u < units.size(); ++u) {
        auto a = static_cast<unsigned char>(bytes[2 * u]);
        auto b = static_cast<unsigned char>(bytes[2 * u + 1]);
        units[u] = static_cast<char16_t>(big_endian ? (a << 8) | b : (b << 8) | a);
    }
    std::string out = utf8_from_utf16(units, false);
    if (bytes.size() % 2)
        append_utf8(out, replacement_character);
    return out;
}

std::u16string utf16_from_utf8(std::string_view bytes, bool allow_surrogates) {
    std::u16string out;
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        char32_t cp = 0;
        std::size_t length = decode_utf8(bytes, cp, allow_surrogates);
        if (length == 0) {
            cp = replacement_character;
            length = 1;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
        bytes.remove_prefix(length);
    }
    return out;
}

} // namespace karv::unicode
