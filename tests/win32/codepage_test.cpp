// Output of console programs in the system's code pages, converted by MultiByteToWideChar: the
// OEM code pages 437 and 850 decode as what they are, and the code pages of the encoding table
// give the same letters as on Linux.

#include "core/platform/codepage.hpp"
#include "core/process/decode.hpp"

#include <gtest/gtest.h>
#include <optional>

namespace karv {
namespace {

TEST(Win32CodePages, BytesDecodeAsTheirCodePage) {
    struct Case {
        unsigned code_page;
        std::string bytes;
        std::string text;
    } cases[] = {
        {850, "\x82", "\xC3\xA9"},             // é, not windows-1252's U+201A
        {437, "\x82\x9A", "\xC3\xA9\xC3\x9C"}, // é Ü
        {850,
         "Fran\x87"
         "ais",
         "Fran\xC3\xA7"
         "ais"},                                        // ç
        {1252, "\x82\x80", "\xE2\x80\x9A\xE2\x82\xAC"}, // ‚ €
        {866, "\x80\xAF", "\xD0\x90\xD0\xBF"},          // А п
        {1251, "\xC1", "\xD0\x91"},                     // Б
        {20866, "\xC1", "\xD0\xB0"},                    // KOI8-R а
        {28592, "\xA1", "\xC4\x84"},                    // ISO-8859-2 Ą
        {932, "\x82\xA0", "\xE3\x81\x82"},              // Shift_JIS あ
        {936, "\xC4\xE3", "\xE4\xBD\xA0"},              // GBK 你
        {65001, "\x82", "\xEF\xBF\xBD"},                // not UTF-8: U+FFFD
    };
    for (const auto& c : cases)
        EXPECT_EQ(decode_with_code_page(c.bytes, c.code_page), c.text) << c.code_page;
}

TEST(Win32CodePages, TheSystemConvertsCodePagesItKnowsAndRefusesOthers) {
    EXPECT_EQ(platform::code_page_to_utf8("\x82", 850), std::optional<std::string>("\xC3\xA9"));
    EXPECT_EQ(platform::code_page_to_utf8("", 850), std::optional<std::string>(""));
    EXPECT_EQ(platform::code_page_to_utf8("x", 12345), std::nullopt);
    EXPECT_NE(platform::oem_code_page(), 0u);
}

// WideCharToMultiByte without best fit: text goes into a code page only when every character has
// its own form there.
TEST(Win32CodePages, TextGoesIntoACodePageOnlyWhenEveryCharacterFits) {
    struct Case {
        std::string text;
        unsigned code_page;
        std::optional<std::string> bytes;
    } cases[] = {
        {"Jos\xC3\xA9 M\xC3\xBCller", 437, "Jos\x82 M\x81ller"},
        {"\xC3\x98", 850, "\x9D"},         // Ø
        {"\xC3\x98", 437, std::nullopt},   // no Ø in 437
        {"\xC4\x9B", 850, std::nullopt},   // ě: no best-fit "e"
        {"\xE6\x97\xA5", 932, "\x93\xFA"}, // 日
        {"\xE6\x97\xA5", 437, std::nullopt},
        {"\xE6\x97\xA5", 65001, "\xE6\x97\xA5"},
        {"plain", 437, "plain"},
        {"", 437, ""},
        {"\xC3", 437, std::nullopt}, // not UTF-8
        {"x", 12345, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::utf8_to_code_page(c.text, c.code_page), c.bytes)
            << c.text << " in " << c.code_page;
}

// A code page the host cannot convert falls back to windows-1252 rather than failing.
TEST(Win32CodePages, UnknownCodePageFallsBackToWindows1252) {
    EXPECT_EQ(decode_with_code_page("\x82", 12345), "\xE2\x80\x9A");
}

} // namespace
} // namespace karv
