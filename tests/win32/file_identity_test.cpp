// Which file a path opens, by the numbers Windows gives for it: one folder reached two ways is one
// identity, two folders are two. Wine 8.0 answers FileIdInfo for every folder on a drive (the
// drive's serial number, the Unix inode in the low half of the 128-bit id), so there the real
// calls go through the id; what the numbers make where a file system gives no id, gives it as 0,
// numbers no files, or repeats a 64-bit index on another folder (ReFS) is shown with such numbers
// given directly.

#include "core/platform/file_identity.hpp"
#include "core/platform/win32/file_numbers.hpp"
#include "core/text/path_text.hpp"
#include "win32_support.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace karv {
namespace {

namespace fs = std::filesystem;
using platform::FileIdentity;
using platform::win32::FileIdNumbers;
using platform::win32::FileIndexNumbers;
using platform::win32::FileNumbers;

TEST(Win32FileIdentity, OneFolderReachedTwoWaysIsOneIdentityAndTwoFoldersAreTwo) {
    auto scratch = win32_test::scratch_dir();
    const auto a = scratch.path() / "a";
    const auto b = scratch.path() / "b";
    fs::create_directories(a);
    fs::create_directories(b);

    auto numbers = platform::win32::file_numbers(a);
    ASSERT_TRUE(numbers.has_value());
    EXPECT_TRUE(numbers->id.has_value()) << "the file system gave no FileIdInfo";

    auto identity = platform::file_identity(a);
    ASSERT_TRUE(identity.has_value());
    std::vector<std::string> spellings = {"\\\\?\\" + path_text(a), path_text(a / ".." / "a")};
    for (const char* server : {"localhost", "127.0.0.1"})
        if (auto shared = win32_test::share_spelling(a, server))
            spellings.push_back(*shared);
    EXPECT_EQ(spellings.size(), 4u) << "no share of drive C: (scripts/wine.sh BUILD_DIR up)";
    for (const auto& spelled : spellings)
        EXPECT_EQ(platform::file_identity(path_from_utf8(spelled)), identity) << spelled;

    auto other = platform::file_identity(b);
    ASSERT_TRUE(other.has_value());
    EXPECT_NE(*other, *identity);
    EXPECT_FALSE(platform::file_identity(scratch.path() / "missing").has_value());
}

// A 128-bit id from its two 64-bit halves, low half first as Windows lays it out.
std::array<std::uint8_t, 16> id_of(std::uint64_t low, std::uint64_t high) {
    std::array<std::uint8_t, 16> id{};
    for (int i = 0; i < 8; ++i) {
        id[i] = static_cast<std::uint8_t>(low >> (8 * i));
        id[8 + i] = static_cast<std::uint8_t>(high >> (8 * i));
    }
    return id;
}

// What two files' numbers make of them: one place, two, or no identity for the first, which then
// is never the same place as anything.
enum class Outcome { One, Two, NoIdentity };

// FileIdInfo's numbers of a file on a volume whose 64-bit serial number is `serial`.
FileIdNumbers id_numbers(std::uint64_t low, std::uint64_t high,
                         std::uint64_t serial = 0x00000001'5eed0001) {
    return FileIdNumbers{.volume = serial, .id = id_of(low, high)};
}

// The file index of a file on a volume whose 32-bit serial number is `serial` (by default the low
// half of the 64-bit one above: only the id, or the serial's high half, tells such files apart).
FileIndexNumbers index_numbers(std::uint64_t number, std::uint32_t serial = 0x5eed0001) {
    return FileIndexNumbers{.volume = serial, .index = number};
}

TEST(Win32FileIdentity, TheIdDecidesTheIndexOnlyWithoutItAndZeroNamesNoFile) {
    const struct {
        const char* what;
        FileNumbers first;
        FileNumbers second;
        Outcome outcome;
    } cases[] = {
        {"one folder, its id given twice",
         {id_numbers(7, 3), {}},
         {id_numbers(7, 3), {}},
         Outcome::One},
        // On ReFS two folders can share the volume serial and the 64-bit index; their 128-bit
        // ids still differ, here only in the high half.
        {"two ReFS folders with one index, whose ids differ in the high half",
         {id_numbers(7, 3), index_numbers(5)},
         {id_numbers(7, 4), index_numbers(5)},
         Outcome::Two},
        {"volumes whose 64-bit serials differ only above the low 32 bits",
         {id_numbers(7, 3), index_numbers(5)},
         {id_numbers(7, 3, 0x00000002'5eed0001), index_numbers(5)},
         Outcome::Two},
        {"the id decides, whatever the index",
         {id_numbers(7, 3), index_numbers(1)},
         {id_numbers(7, 3), index_numbers(2)},
         Outcome::One},
        {"two ids with one index",
         {id_numbers(7, 3), index_numbers(1)},
         {id_numbers(8, 3), index_numbers(1)},
         Outcome::Two},
        {"without FileIdInfo, one index",
         {{}, index_numbers(9)},
         {{}, index_numbers(9)},
         Outcome::One},
        {"without FileIdInfo, two indexes",
         {{}, index_numbers(9)},
         {{}, index_numbers(10)},
         Outcome::Two},
        {"without FileIdInfo, one index on two volumes",
         {{}, index_numbers(9)},
         {{}, index_numbers(9, 0x5eed0002)},
         Outcome::Two},
        // A file system without 128-bit ids gives the id as 0: the index speaks for it.
        {"an id of 0 with one index",
         {id_numbers(0, 0), index_numbers(9)},
         {id_numbers(0, 0), index_numbers(9)},
         Outcome::One},
        {"an id of 0 with two indexes",
         {id_numbers(0, 0), index_numbers(9)},
         {id_numbers(0, 0), index_numbers(10)},
         Outcome::Two},
        // Two files that nothing numbers are never one place.
        {"an id of 0 and no index",
         {id_numbers(0, 0), {}},
         {id_numbers(0, 0), {}},
         Outcome::NoIdentity},
        {"an id and an index of 0",
         {id_numbers(0, 0), index_numbers(0)},
         {id_numbers(0, 0), index_numbers(0)},
         Outcome::NoIdentity},
        {"without FileIdInfo, an index of 0",
         {{}, index_numbers(0)},
         {{}, index_numbers(0)},
         Outcome::NoIdentity},
        {"no numbers at all", {}, {}, Outcome::NoIdentity},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto first = platform::win32::identity_from(c.first);
        auto second = platform::win32::identity_from(c.second);
        switch (c.outcome) {
        case Outcome::One:
            EXPECT_TRUE(first.has_value());
            EXPECT_EQ(first, second);
            break;
        case Outcome::Two:
            EXPECT_TRUE(first.has_value() && second.has_value());
            EXPECT_NE(first, second);
            break;
        case Outcome::NoIdentity:
            EXPECT_FALSE(first.has_value());
            break;
        }
    }
}

} // namespace
} // namespace karv
