#include "core/platform/credentials.hpp"

#include "support/fake_host.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace karv {
namespace {

using platform::Credential;

TEST(Credentials, WriteReadReplaceDelete) {
    test::FakeHost host;
    auto target = platform::default_user_credential_target;

    EXPECT_EQ(platform::read_credential(target).value(), std::nullopt);

    ASSERT_TRUE(platform::write_credential(target, {"box", "first"}).ok());
    ASSERT_TRUE(platform::write_credential(target, {"box", "pa\"ss wörd\\\n"}).ok());
    EXPECT_EQ(platform::read_credential(target).value(), Credential({"box", "pa\"ss wörd\\\n"}));

    ASSERT_TRUE(platform::delete_credential(target).ok());
    EXPECT_EQ(platform::read_credential(target).value(), std::nullopt);
    EXPECT_TRUE(platform::delete_credential(target).ok()) << "deleting nothing is fine";
}

TEST(Credentials, TargetsAreKeptApart) {
    test::FakeHost host;
    ASSERT_TRUE(platform::write_credential("karv/proxy", {"proxyuser", "p1"}).ok());
    ASSERT_TRUE(platform::write_credential("karv%2Fproxy", {"other", "p2"}).ok());
    ASSERT_TRUE(platform::write_credential("karv/default-user", {"box", "p3"}).ok());

    EXPECT_EQ(platform::read_credential("karv/proxy").value(), Credential({"proxyuser", "p1"}));
    EXPECT_EQ(platform::read_credential("karv%2Fproxy").value(), Credential({"other", "p2"}));
    EXPECT_EQ(platform::read_credential("karv/default-user").value(), Credential({"box", "p3"}));
}

#ifndef _WIN32
TEST(Credentials, TheStandInFilesAreForTheUserAloneAndLeaveNoTemporaries) {
    test::FakeHost host;
    ASSERT_TRUE(platform::write_credential("karv/proxy", {"u", "secret"}).ok());
    ASSERT_TRUE(platform::write_credential("karv/proxy", {"u", "secret2"}).ok());

    auto dir = host.host / "karv-host" / "credentials";
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        files.push_back(entry.path());
    ASSERT_EQ(files.size(), 1u);
    auto perms = std::filesystem::status(files[0]).permissions();
    EXPECT_EQ(perms & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST(Credentials, ADamagedStoreEntryIsAnErrorNotAnEmptySecret) {
    test::FakeHost host;
    ASSERT_TRUE(platform::write_credential("karv/proxy", {"u", "secret"}).ok());
    auto dir = host.host / "karv-host" / "credentials";
    auto file = std::filesystem::directory_iterator(dir)->path();
    test::write_file(file, "{not json");

    EXPECT_FALSE(platform::read_credential("karv/proxy").ok());
}
#endif

} // namespace
} // namespace karv
