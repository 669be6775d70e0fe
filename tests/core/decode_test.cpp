#include "core/platform/codepage.hpp"
#include "core/process/decode.hpp"
#include "support/fake_host.hpp"

#include <gtest/gtest.h>

namespace karv {
namespace {

using namespace std::string_literals;

struct DecodeCase {
    const char* what;
    std::string bytes;
    unsigned code_page;
    std::string text;
};

const std::string replacement = "\xEF\xBF\xBD";

TEST(Decode, Table) {
    const DecodeCase cases[] = {
        // UTF-16: any zero byte decides; a mark picks the byte order and is removed.
        {"utf-16le without mark", "h\0i\0"s, 65001, "hi"},
        {"utf-16le with mark", "\xFF\xFEh\0"s, 65001, "h"},
        {"utf-16be with mark", "\xFE\xFF\0h"s, 65001, "h"},
        {"utf-16le accented", "h\0\xE9\0"s, 65001, "h\xC3\xA9"},
        {"utf-16 surrogate pair", "\x3D\xD8\x00\xDE"s + "\0\0"s, 65001, "\xF0\x9F\x98\x80\0"s},
        {"utf-16 unpaired surrogate", "\x00\xD8\x41\x00"s, 65001, replacement + "A"},
        {"utf-16 odd last byte", "h\0i"s, 65001, "h" + replacement},
        {"utf-8 mark with a zero later",
         "\xEF\xBB\xBF"
         "a\0b"s,
         65001, "a\0b"s},
        // Valid UTF-8 is the text unchanged, its mark included.
        {"utf-8", "h\xC3\xA9llo \xE2\x80\x94", 850, "h\xC3\xA9llo \xE2\x80\x94"},
        {"utf-8 keeps its mark", "\xEF\xBB\xBFok", 850, "\xEF\xBB\xBFok"},
        {"empty", "", 850, ""},
        // Otherwise the console's code page; a mark still overrides it.
        {"850 is what it is", "\x82", 850, "\xC3\xA9"},
        {"850 word",
         "Fran\x87"
         "ais",
         850,
         "Fran\xC3\xA7"
         "ais"},
        {"437 is what it is", "\x82\x9A", 437, "\xC3\xA9\xC3\x9C"},
        {"1252", "\x82\x80", 1252, "\xE2\x80\x9A\xE2\x82\xAC"},
        {"1252 unassigned byte", "\x81", 1252, "\xC2\x81"},
        {"852 has no encoding: windows-1252", "\x82", 852, "\xE2\x80\x9A"},
        {"unknown code page: windows-1252", "\x82", 12345, "\xE2\x80\x9A"},
        {"65001 malformed", "\x82", 65001, replacement},
        {"65001 truncated sequence", "a\xE2\x82", 65001, "a" + replacement},
        {"65001 sequence cut by ascii",
         "\xE2\x82"
         "A",
         65001, replacement + "A"},
        {"866", "\x80\xAF", 866, "\xD0\x90\xD0\xBF"},
        {"1251", "\xC1", 1251, "\xD0\x91"},
        {"koi8-r", "\xC1", 20866, "\xD0\xB0"},
        {"iso-8859-2", "\xA1", 28592, "\xC4\x84"},
        {"28599 is windows-1254", "\x80", 28599, "\xE2\x82\xAC"},
        {"shift_jis", "\x82\xA0", 932, "\xE3\x81\x82"},
        {"gbk", "\xC4\xE3", 936, "\xE4\xBD\xA0"},
        {"utf-8 mark overrides",
         "\xEF\xBB\xBF"
         "a\x82",
         850, "a" + replacement},
        {"utf-16le mark overrides",
         "\xFF\xFE"
         "AB",
         850, "\xE4\x89\x81"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decode_with_code_page(c.bytes, c.code_page), c.text) << c.what;
}

// Without a console code page of its own, the posix stand-in reads it from the host store.
TEST(Decode, UsesTheConsoleCodePage) {
    test::FakeHost host;
    EXPECT_EQ(decode("\x82"), replacement); // 65001 unless the host says otherwise
    test::write_file(host.host / "karv-host" / "console-codepage", "850\n");
    EXPECT_EQ(decode("\x82"), "\xC3\xA9");
    EXPECT_EQ(decode("h\0i\0"s), "hi");
}

// Text goes into a code page only when every character has its own form there.
TEST(CodePageEncoding, EveryCharacterFitsOrNothing) {
    struct Case {
        std::string text;
        unsigned code_page;
        std::optional<std::string> bytes;
    };
    const Case cases[] = {
        {"Jos\u00e9 M\u00fcller", 437, "Jos\x82 M\x81ller"},
        {"Jos\u00e9 M\u00fcller", 850, "Jos\x82 M\x81ller"},
        {"\u00d8", 850, "\x9D"},
        {"\u00d8", 437, std::nullopt},
        {"\u011b", 850, std::nullopt}, // no best-fit "e"
        {"\u65e5", 932, "\x93\xFA"},
        {"\u65e5", 437, std::nullopt},
        {"\u65e5", 65001, "\u65e5"},
        {"plain", 437, "plain"},
        {"", 437, ""},
        {"\xC3", 437, std::nullopt}, // not UTF-8
        {"x", 12345, std::nullopt},  // a code page this host does not know
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::utf8_to_code_page(c.text, c.code_page), c.bytes)
            << c.text << " in " << c.code_page;
}

TEST(CodePageEncoding, TheHostStoreNamesTheOemCodePage) {
    test::FakeHost host;
    EXPECT_EQ(platform::oem_code_page(), 437u);
    test::write_file(host.host / "karv-host" / "oem-codepage", "850\n");
    EXPECT_EQ(platform::oem_code_page(), 850u);
}

} // namespace
} // namespace karv
