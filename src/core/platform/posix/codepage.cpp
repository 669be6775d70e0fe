// Code pages on the posix stand-in: the console and OEM code pages are fixed stand-in values
// that a test host may change, and the conversions go through iconv.

#include "core/platform/codepage.hpp"

#include "core/platform/posix/host_store.hpp"
#include "core/text/unicode.hpp"

#include <cerrno>
#include <fstream>
#include <iconv.h>
#include <map>

namespace karv::platform {

namespace {

const char* iconv_name(unsigned code_page) {
    static const std::map<unsigned, const char*> names = {
        {437, "CP437"},          {850, "CP850"},         {866, "IBM866"},
        {874, "WINDOWS-874"},    {932, "CP932"},         {936, "GBK"},
        {949, "CP949"},          {950, "BIG5-HKSCS"},    {1250, "CP1250"},
        {1251, "CP1251"},        {1252, "CP1252"},       {1253, "CP1253"},
        {1254, "CP1254"},        {1255, "CP1255"},       {1256, "CP1256"},
        {1257, "CP1257"},        {1258, "CP1258"},       {10000, "MACINTOSH"},
        {10007, "MAC-CYRILLIC"}, {20866, "KOI8-R"},      {20932, "EUC-JP"},
        {21866, "KOI8-U"},       {28592, "ISO-8859-2"},  {28593, "ISO-8859-3"},
        {28594, "ISO-8859-4"},   {28595, "ISO-8859-5"},  {28596, "ISO-8859-6"},
        {28597, "ISO-8859-7"},   {28598, "ISO-8859-8"},  {28600, "ISO-8859-10"},
        {28603, "ISO-8859-13"},  {28604, "ISO-8859-14"}, {28605, "ISO-8859-15"},
        {28606, "ISO-8859-16"},  {50220, "ISO-2022-JP"}, {54936, "GB18030"},
    };
    auto it = names.find(code_page);
    return it == names.end() ? nullptr : it->second;
}

class Converter {
  public:
    explicit Converter(const char* from) : cd_(::iconv_open("UTF-8", from)) {}
    ~Converter() {
        if (ok())
            ::iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts everything; a byte that starts no valid sequence becomes U+FFFD and is skipped.
    std::string run(std::string_view bytes) {
        std::string out;
        char buffer[4096];
        char* in = const_cast<char*>(bytes.data());
        std::size_t in_left = bytes.size();
        while (in_left > 0) {
            char* dest = buffer;
            std::size_t dest_left = sizeof buffer;
            std::size_t rc = ::iconv(cd_, &in, &in_left, &dest, &dest_left);
            int error = errno;
            out.append(buffer, static_cast<std::size_t>(dest - buffer));
            if (rc != static_cast<std::size_t>(-1))
                continue;
            if (error == E2BIG)
                continue;
            out += "\xEF\xBF\xBD";
            if (error == EINVAL) // an incomplete sequence at the end
                break;
            ++in;
            --in_left;
            ::iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
        char* dest = buffer;
        std::size_t dest_left = sizeof buffer;
        ::iconv(cd_, nullptr, nullptr, &dest, &dest_left);
        out.append(buffer, static_cast<std::size_t>(dest - buffer));
        return out;
    }

  private:
    iconv_t cd_;
};

// Strict: none when a character has no form in the target encoding.
std::optional<std::string> convert_exactly(std::string_view text, const char* to) {
    iconv_t cd = ::iconv_open(to, "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    std::string out;
    char buffer[4096];
    char* in = const_cast<char*>(text.data());
    std::size_t in_left = text.size();
    bool ok = true;
    for (;;) {
        char* dest = buffer;
        std::size_t dest_left = sizeof buffer;
        // Once the input is used up, one more call ends a stateful encoding's shift sequence.
        bool flushing = in_left == 0;
        std::size_t rc = flushing ? ::iconv(cd, nullptr, nullptr, &dest, &dest_left)
                                  : ::iconv(cd, &in, &in_left, &dest, &dest_left);
        int error = errno;
        out.append(buffer, static_cast<std::size_t>(dest - buffer));
        if (rc == static_cast<std::size_t>(-1) && error != E2BIG) {
            ok = false;
            break;
        }
        if (flushing && rc != static_cast<std::size_t>(-1))
            break;
    }
    ::iconv_close(cd);
    if (!ok)
        return std::nullopt;
    return out;
}

unsigned stored_number(const char* name, unsigned fallback) {
    std::ifstream in(posix::host_store_dir() / name);
    unsigned value = 0;
    if (in >> value)
        return value;
    return fallback;
}

} // namespace

unsigned console_output_code_page() {
    return stored_number("console-codepage", 65001);
}

unsigned oem_code_page() {
    return stored_number("oem-codepage", 437);
}

std::optional<std::string> code_page_to_utf8(std::string_view bytes, unsigned code_page) {
    const char* name = iconv_name(code_page);
    if (!name)
        return std::nullopt;
    Converter converter(name);
    if (!converter.ok())
        return std::nullopt;
    return converter.run(bytes);
}

std::optional<std::string> utf8_to_code_page(std::string_view text, unsigned code_page) {
    if (!unicode::is_valid_utf8(text))
        return std::nullopt;
    if (text.empty() || code_page == 65001)
        return std::string(text);
    const char* name = iconv_name(code_page);
    if (!name)
        return std::nullopt;
    auto bytes = convert_exactly(text, name);
    // Two characters that share one byte would not both come back as they were.
    if (!bytes || code_page_to_utf8(*bytes, code_page) != std::optional<std::string>(text))
        return std::nullopt;
    return bytes;
}

} // namespace karv::platform
