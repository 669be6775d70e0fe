// The process environment through the Windows API: UTF-8 in and out of UTF-16, an empty value
// apart from an unset one, and the whole block.

#include "core/platform/environment.hpp"

#include <algorithm>
#include <gtest/gtest.h>

namespace karv::platform {
namespace {

TEST(Win32Environment, ValuesRoundTripThroughUtf16) {
    // Latin-1, a BMP symbol and a character beyond the BMP (a surrogate pair in UTF-16).
    const std::string value = "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9D\x84\x9E";
    set_env("KARV_W32_ENV_TEXT", value);
    EXPECT_EQ(get_env("KARV_W32_ENV_TEXT"), value);
    unset_env("KARV_W32_ENV_TEXT");
}

TEST(Win32Environment, EmptyValueIsNotUnset) {
    set_env("KARV_W32_ENV_EMPTY", "");
    EXPECT_EQ(get_env("KARV_W32_ENV_EMPTY"), std::optional<std::string>(""));
    unset_env("KARV_W32_ENV_EMPTY");
    EXPECT_EQ(get_env("KARV_W32_ENV_EMPTY"), std::nullopt);
}

TEST(Win32Environment, NamesIgnoreLetterCase) {
    set_env("Karv_W32_Env_Case", "x");
    EXPECT_EQ(get_env("KARV_W32_ENV_CASE"), std::optional<std::string>("x"));
    unset_env("KARV_W32_ENV_CASE");
    EXPECT_EQ(get_env("Karv_W32_Env_Case"), std::nullopt);
}

TEST(Win32Environment, BlockHoldsEachVariableOnceWithNamedEntriesOnly) {
    set_env("KARV_W32_ENV_BLOCK", "a=b;\xC3\xA9");
    auto block = current_environment();
    auto count = std::count_if(block.begin(), block.end(), [](const auto& entry) {
        return entry.first == "KARV_W32_ENV_BLOCK" && entry.second == "a=b;\xC3\xA9";
    });
    EXPECT_EQ(count, 1);
    // Drive entries ("=C:=C:\\") have no name of their own and stay out.
    for (const auto& [name, value] : block)
        EXPECT_FALSE(name.empty() || name.front() == '=') << name;
    unset_env("KARV_W32_ENV_BLOCK");
}

} // namespace
} // namespace karv::platform
