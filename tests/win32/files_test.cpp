// A file renamed over another in one step on the Windows API (settings.json, the downloaded
// image). The sparse-file attribute is not checked here: Wine accepts FSCTL_SET_SPARSE but never
// reports the attribute.

#include "core/platform/replace_file.hpp"
#include "support/fake_host.hpp"
#include "win32_support.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace karv::platform {
namespace {

namespace fs = std::filesystem;

TEST(Win32Files, ReplaceFileTakesThePlaceOfAnExistingOne) {
    auto scratch = win32_test::scratch_dir();
    auto from = scratch.path() / fs::path(u8"settings.json.t\u00e9mp");
    auto to = scratch.path() / fs::path(u8"s\u00e9ttings.json");
    test::write_file(to, "old");
    test::write_file(from, "new");
    ASSERT_TRUE(replace_file(from, to).ok());
    EXPECT_EQ(test::read_file(to), "new");
    EXPECT_FALSE(fs::exists(from));

    // Never over a folder; the system's error comes back.
    test::write_file(from, "again");
    fs::create_directory(scratch.path() / "folder");
    auto onto_folder = replace_file(from, scratch.path() / "folder");
    ASSERT_FALSE(onto_folder.ok());
    EXPECT_THAT(onto_folder.error().text(), ::testing::MatchesRegex(".*\\(os error \\d+\\)"));
    EXPECT_EQ(test::read_file(from), "again");
}

} // namespace
} // namespace karv::platform
