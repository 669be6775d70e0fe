#include "core/process/decode.hpp"

#include "core/platform/codepage.hpp"
#include "core/text/unicode.hpp"

#include <map>

namespace karv {

namespace {

enum class Bom { None, Utf8, Utf16Le, Utf16Be };

Bom bom_of(std::string_view bytes) {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        return Bom::Utf8;
    if (bytes.substr(0, 2) == "\xFF\xFE")
        return Bom::Utf16Le;
    if (bytes.substr(0, 2) == "\xFE\xFF")
        return Bom::Utf16Be;
    return Bom::None;
}

// Decodes by the byte-order mark, which is removed; none without a mark.
std::optional<std::string> decode_by_bom(std::string_view bytes) {
    switch (bom_of(bytes)) {
    case Bom::Utf8:
        return unicode::utf8_lossy(bytes.substr(3));
    case Bom::Utf16Le:
        return unicode::utf16_lossy(bytes.substr(2), false);
    case Bom::Utf16Be:
        return unicode::utf16_lossy(bytes.substr(2), true);
    case Bom::None:
        break;
    }
    return std::nullopt;
}

std::string windows_1252(std::string_view bytes) {
    static const char16_t high[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        auto b = static_cast<unsigned char>(c);
        unicode::append_utf8(out, b >= 0x80 && b < 0xA0 ? high[b - 0x80] : b);
    }
    return out;
}

// The code page whose conversion stands for the encoding that the WHATWG Encoding Standard
// gives a Windows code page, plus the OEM code pages 437 and 850 as what they are (decoding
// them as windows-1252 garbles every accented letter of a localized tool's output). None for
// a code page without such an encoding.
std::optional<unsigned> effective_code_page(unsigned code_page) {
    static const std::map<unsigned, unsigned> aliases = {
        {20127, 1252},  {28591, 1252},  {28599, 1254},  {28601, 874},
        {38598, 28598}, {10017, 10007}, {51932, 20932}, {50221, 50220},
        {50222, 50220}, {51936, 936},   {51949, 949},
    };
    if (auto it = aliases.find(code_page); it != aliases.end())
        return it->second;
    switch (code_page) {
    case 437:
    case 850:
    case 866:
    case 874:
    case 932:
    case 936:
    case 949:
    case 950:
    case 1200:
    case 1201:
    case 10000:
    case 10007:
    case 20866:
    case 20932:
    case 21866:
    case 28600:
    case 28603:
    case 28604:
    case 28605:
    case 28606:
    case 50220:
    case 54936:
    case 65001:
        return code_page;
    default:
        break;
    }
    if (code_page >= 1250 && code_page <= 1258)
        return code_page;
    if (code_page >= 28592 && code_page <= 28598)
        return code_page;
    return std::nullopt;
}

std::string decode_code_page(std::string_view bytes, unsigned code_page) {
    auto effective = effective_code_page(code_page).value_or(1252);
    switch (effective) {
    case 65001:
        return unicode::utf8_lossy(bytes);
    case 1200:
        return unicode::utf16_lossy(bytes, false);
    case 1201:
        return unicode::utf16_lossy(bytes, true);
    case 1252:
        return windows_1252(bytes);
    default:
        break;
    }
    if (auto text = platform::code_page_to_utf8(bytes, effective))
        return *text;
    return windows_1252(bytes);
}

unsigned console_code_page() {
    unsigned code_page = platform::console_output_code_page();
    return code_page != 0 ? code_page : platform::oem_code_page();
}

// The console's code page is asked for only when the bytes need it.
template <class CodePage> std::string decode_with(std::string_view bytes, CodePage code_page) {
    if (bytes.find('\0') != std::string_view::npos) {
        if (auto text = decode_by_bom(bytes))
            return *text;
        return unicode::utf16_lossy(bytes, false);
    }
    if (unicode::is_valid_utf8(bytes))
        return std::string(bytes);
    if (auto text = decode_by_bom(bytes))
        return *text;
    return decode_code_page(bytes, code_page());
}

} // namespace

std::string decode(std::string_view bytes) {
    return decode_with(bytes, console_code_page);
}

std::string decode_with_code_page(std::string_view bytes, unsigned code_page) {
    return decode_with(bytes, [code_page] { return code_page; });
}

} // namespace karv
