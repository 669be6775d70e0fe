/*
 * Runs tables of literal names through two checks: a strict one for a distribution about to be
 * created and a looser one for a name that will become a file or folder. A refusal is compared by
 * its full text, which starts with the rejected name, so changed wording fails here too. The two
 * checks accept different sets: "cache" and "dev." are refused by the first and pass the second. A
 * device name gets the same message from both. The tests share no state and can run in any order.
 */
#include "core/lifecycle/distro_name.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace karv {
namespace {

TEST(NewDistroName, AcceptsWhatWslAcceptsForANewDistribution) {
    // "caches" and "cache1" pass while "cache" is refused below in three spellings, so the whole
    // word is reserved and not the prefix. In the same way ".dev" and "a..b" pass, but a dot at
    // the end does not.
    for (const char* name : {"dev", "Ubuntu-24.04", "a", "my_box", "x.y-z_1", "-", "_", ".dev",
                             "a..b", "caches", "cache1", "0"})
        EXPECT_TRUE(check_new_distro_name(name).ok()) << name;
}

TEST(NewDistroName, RefusesNamesThatCouldLeaveTheirFolderOrQuoting) {
    // The length is needed: built from the bare literal, the string would end at the NUL and
    // become "a", which is an accepted name.
    const std::string with_nul("a\0b", 3);
    // The bytes \xc3\xa9 are "é" in UTF-8, so letters beyond ASCII are refused here, although the
    // file name check below accepts "Über".
    for (std::string name :
         {std::string(""), std::string("."), std::string(".."), std::string("dev."),
          std::string("cache"), std::string("Cache"), std::string("CACHE"), std::string("a b"),
          std::string("a/b"), std::string("a\\b"), std::string("..\\x"), std::string("C:"),
          std::string("a\"b"), std::string("a;b"), std::string("$(id)"), std::string("a\nb"),
          std::string("caf\xc3\xa9"), std::string("{name}"), with_nul}) {
        auto status = check_new_distro_name(name);
        // ASSERT ends the test at a wrongly accepted name, because the next lines read an error
        // that would not be there.
        ASSERT_FALSE(status.ok()) << name;
        EXPECT_EQ(status.error().text(), name + ": invalid distribution name");
        EXPECT_EQ(status.error().kind(), Error::Kind::Message);
    }
}

// Device names pass the character check, but Windows opens them as devices in any folder.
TEST(NewDistroName, RefusesDeviceNames) {
    // Neither lower case nor an extension hides a device, and the digit 0 counts like 1 to 9.
    for (const char* name : {"CON", "nul", "Aux", "prn.x", "COM1", "com0", "LPT9", "lpt1.tar"}) {
        auto status = check_new_distro_name(name);
        ASSERT_FALSE(status.ok()) << name;
        EXPECT_EQ(status.error().text(),
                  std::string(name) + ": not usable as a file or folder name");
    }
}

TEST(NameAsFileName, RefusesWhatLeavesItsFolderOrNamesADevice) {
    const std::vector<std::string> refused = {"",
                                              ".",
                                              "..",
                                              "...",
                                              " ",
                                              ". .",
                                              "../../escaped",
                                              "..\\..\\escaped",
                                              "/etc/shadow",
                                              "a/b",
                                              "a\\b",
                                              "C:",
                                              "C:escaped",
                                              "a:stream",
                                              "a\nb",
                                              "a\tb",
                                              std::string("..\0x", 4),
                                              "CON",
                                              "con",
                                              "NUL.tar",
                                              "nul .txt",
                                              "AUX",
                                              "PRN",
                                              "CONIN$",
                                              "conout$.x",
                                              "COM1",
                                              "com9.user-data",
                                              "COM0",
                                              "LPT1",
                                              "lpt5.tar",
                                              "COM\u00B9",
                                              "lpt\u00B3.x"};
    // A device is matched by the whole part before the dot: "com9.user-data" is refused here,
    // while "COM10", "CON1" and "nul-box" pass below.
    for (const auto& name : refused) {
        auto status = check_name_as_file_name(name);
        ASSERT_FALSE(status.ok()) << name;
        EXPECT_EQ(status.error().text(), name + ": not usable as a file or folder name");
        EXPECT_EQ(status.error().kind(), Error::Kind::Message);
    }
    // Names WSL may hold that stay a plain name in their folder.
    for (const char* name : {"dev", "Ubuntu 24.04 (old)", "a..b", ".dev", "dev.", "a&b", "CONSOLE",
                             "CON1", "COM10", "LPT", "COM", "nul-box", "Über", "xcon", "cache"})
        EXPECT_TRUE(check_name_as_file_name(name).ok()) << name;
}

} // namespace
} // namespace karv
