#include "core/text/path_text.hpp"

#include "core/text/unicode.hpp"

namespace karv {

std::filesystem::path path_from_utf8(std::string_view text) {
#ifdef _WIN32
    std::u16string units = unicode::utf16_from_utf8(text, true);
    return std::filesystem::path(std::wstring(units.begin(), units.end()));
#else
    return std::filesystem::path(std::string(text));
#endif
}

std::string path_text(const std::filesystem::path& path) {
#ifdef _WIN32
    // By hand: the library's own conversion throws on a lone surrogate.
    const std::wstring& wide = path.native();
    return unicode::utf8_from_utf16(std::u16string(wide.begin(), wide.end()), true);
#else
    return path.native();
#endif
}

} // namespace karv
