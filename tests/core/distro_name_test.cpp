#include "core/lifecycle/distro_name.hpp"

#include <gtest/gtest.h>
#include <string>

namespace karv {
namespace {

TEST(NewDistroName, AcceptsWhatWslAcceptsForANewDistribution) {
    for (const char* name : {"dev", "Ubuntu-24.04", "a", "my_box", "x.y-z_1", "-", "_", ".dev",
                             "a..b", "caches", "cache1", "0"})
        EXPECT_TRUE(check_new_distro_name(name).ok()) << name;
}

TEST(NewDistroName, RefusesNamesThatCouldLeaveTheirFolderOrQuoting) {
    const std::string with_nul("a\0b", 3);
    for (std::string name :
         {std::string(""), std::string("."), std::string(".."), std::string("dev."),
          std::string("cache"), std::string("Cache"), std::string("CACHE"), std::string("a b"),
          std::string("a/b"), std::string("a\\b"), std::string("..\\x"), std::string("C:"),
          std::string("a\"b"), std::string("a;b"), std::string("$(id)"), std::string("a\nb"),
          std::string("caf\xc3\xa9"), std::string("{name}"), with_nul}) {
        auto status = check_new_distro_name(name);
        ASSERT_FALSE(status.ok()) << name;
        EXPECT_EQ(status.error().text(), name + ": invalid distribution name");
        EXPECT_EQ(status.error().kind(), Error::Kind::Message);
    }
}

} // namespace
} // namespace karv
