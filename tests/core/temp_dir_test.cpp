/*
 * Checks that TempDir creates a uniquely named folder and removes it, contents included, when its
 * last owner goes out of scope.
 */
#include "core/util/temp_dir.hpp"

#include "support/fake_host.hpp"

#include <gtest/gtest.h>

#include <regex>

namespace karv {
namespace {

namespace fs = std::filesystem;

TEST(TempDir, NamedByPrefixAndSixLettersOrDigitsAndGoneWithItsOwner) {
    test::FakeHost host;
    // Declared outside the block so that the path can still be checked after the owners are gone.
    fs::path first_path;
    {
        auto first = TempDir::create("karv-clone-");
        auto second = TempDir::create("karv-clone-");
        ASSERT_TRUE(first.ok() && second.ok());
        EXPECT_EQ(first->path().parent_path(), host.temp);
        EXPECT_TRUE(std::regex_match(first->path().filename().string(),
                                     std::regex("karv-clone-[A-Za-z0-9]{6}")));
        EXPECT_NE(first->path(), second->path());
        first_path = first->path();
        test::write_file(first_path / "inner" / "file.tar", "content");
        TempDir moved = std::move(*first);
        EXPECT_TRUE(fs::is_directory(first_path)); // a move hands the folder on
    }
    EXPECT_FALSE(fs::exists(first_path));
    // An empty parent proves that the second folder went as well.
    EXPECT_TRUE(fs::is_empty(host.temp));
}

TEST(TempDir, AFolderThatCannotBeCreatedIsAnIoError) {
    test::FakeHost host;
    // The parent folder does not exist, and create_in reports that instead of creating it.
    auto made = TempDir::create_in(host.root / "missing", "x-");
    ASSERT_FALSE(made.ok());
    EXPECT_EQ(made.error().kind(), Error::Kind::Io);
}

} // namespace
} // namespace karv
