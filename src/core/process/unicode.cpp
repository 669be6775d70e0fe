#include "core/process/unicode.hpp"

#include <cstdint>

namespace karv::unicode {

namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

// Decodes UTF-8 one sequence at a time; `on_error` runs for each maximal malformed subpart.
template <class Valid, class Invalid>
void walk_utf8(std::string_view bytes, Valid on_valid, Invalid on_error) {
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    while (i < n) {
        auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            on_valid(bytes.substr(i, 1));
            ++i;
            continue;
        }
        int need = 0;
        unsigned char lower = 0x80, upper = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            need = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            need = 2;
            if (b == 0xE0)
                lower = 0xA0;
            if (b == 0xED)
                upper = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            need = 3;
            if (b == 0xF0)
                lower = 0x90;
            if (b == 0xF4)
                upper = 0x8F;
        } else {
            on_error();
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        bool complete = true;
        for (int k = 0; k < need; ++k, ++j) {
            if (j >= n) {
                complete = false;
                break;
            }
            auto c = static_cast<unsigned char>(bytes[j]);
            if (c < (k == 0 ? lower : 0x80) || c > (k == 0 ? upper : 0xBF)) {
                complete = false;
                break;
            }
        }
        if (complete)
            on_valid(bytes.substr(i, j - i));
        else
            on_error();
        i = j;
    }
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

std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    walk_utf8(
        bytes, [&](std::string_view valid) { out += valid; }, [&] { out += replacement; });
    return out;
}

bool is_utf8(std::string_view bytes) {
    bool ok = true;
    walk_utf8(
        bytes, [](std::string_view) {}, [&] { ok = false; });
    return ok;
}

std::string utf16_lossy(std::string_view bytes, bool big_endian) {
    std::string out;
    out.reserve(bytes.size());
    auto unit_at = [&](std::size_t i) -> char16_t {
        auto a = static_cast<unsigned char>(bytes[i]);
        auto b = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<char16_t>(big_endian ? (a << 8) | b : (b << 8) | a);
    };
    const std::size_t units = bytes.size() / 2;
    for (std::size_t u = 0; u < units; ++u) {
        char16_t unit = unit_at(2 * u);
        if (unit >= 0xD800 && unit <= 0xDBFF && u + 1 < units) {
            char16_t next = unit_at(2 * (u + 1));
            if (next >= 0xDC00 && next <= 0xDFFF) {
                append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
                ++u;
                continue;
            }
        }
        if (unit >= 0xD800 && unit <= 0xDFFF)
            out += replacement;
        else
            append_utf8(out, unit);
    }
    if (bytes.size() % 2)
        out += replacement;
    return out;
}

} // namespace karv::unicode
