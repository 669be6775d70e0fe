#include "core/text/console_safe.hpp"

#include <gtest/gtest.h>

#include <string>

namespace karv::text {
namespace {

using namespace std::string_literals;

TEST(ConsoleSafe, ControlCharactersOtherThanTabAndLineFeedBecomeReplacementCharacters) {
    struct Case {
        std::string given;
        std::string shown;
    };
    const Case cases[] = {
        {"plain \u00e9\u2014\u2500 text", "plain \u00e9\u2014\u2500 text"},
        {"a\tb\nc\n", "a\tb\nc\n"},
        // Escape sequences that retitle, clear and recolour a terminal.
        {"USB\x1b]0;pwned\x07\x1b[2J\x1b[31m", "USB\uFFFD]0;pwned\uFFFD\uFFFD[2J\uFFFD[31m"},
        // A lone carriage return would overwrite the line; before a line feed it only ends it.
        {"safe\rEVIL", "safe\uFFFDEVIL"},
        {"one\r\ntwo\r\n", "one\r\ntwo\r\n"},
        {"end\r", "end\uFFFD"},
        {"\r\r\n", "\uFFFD\r\n"},
        {"nul\0x\b\x7f"s, "nul\uFFFDx\uFFFD\uFFFD"},
        // C1 controls (U+009B is a one-character CSI) and bytes that are no UTF-8.
        {"\u009b2J\u0085", "\uFFFD2J\uFFFD"},
        {"bad\xff\xc0\xaf!", "bad\uFFFD\uFFFD\uFFFD!"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(console_safe(c.given), c.shown) << c.given;
}

} // namespace
} // namespace karv::text
