// Credential Manager (Wine's own under CI): generic credentials written, read back, replaced and
// deleted by target name, with text beyond ASCII in the user and the secret.

#include "core/platform/credentials.hpp"
#include "win32_support.hpp"
#include "wine_credentials.hpp"

#include <gtest/gtest.h>

namespace karv::platform {
namespace {

TEST(Win32Credentials, WriteReadReplaceDelete) {
    const std::string target = win32_test::unique_name("karv-test/");
    const Credential first{"box", "p\xC3\xA4ss w\xC3\xB6rd \xF0\x9D\x84\x9E \"'%!"};
    const Credential second{"us\xC3\xA9r", "second"};

    ASSERT_TRUE(write_credential(target, first).ok());
    auto read = read_credential(target);
    ASSERT_TRUE(read.ok()) << read.error().text();
    EXPECT_EQ(*read, std::optional<Credential>(first));

    ASSERT_TRUE(write_credential(target, second).ok());
    read = read_credential(target);
    ASSERT_TRUE(read.ok()) << read.error().text();
    EXPECT_EQ(*read, std::optional<Credential>(second));

    ASSERT_TRUE(delete_credential(target).ok());
    read = read_credential(target);
    ASSERT_TRUE(read.ok()) << read.error().text();
    EXPECT_EQ(*read, std::nullopt);
}

TEST(Win32Credentials, MissingTargetsAreNoErrors) {
    const std::string target = win32_test::unique_name("karv-test/missing-");
    auto read = read_credential(target);
    ASSERT_TRUE(read.ok()) << read.error().text();
    EXPECT_EQ(*read, std::nullopt);
    EXPECT_TRUE(delete_credential(target).ok());
}

TEST(Win32Credentials, AnEmptySecretStaysEmpty) {
    const std::string target = win32_test::unique_name("karv-test/empty-");
    ASSERT_TRUE(write_credential(target, {"box", ""}).ok());
    auto read = read_credential(target);
    ASSERT_TRUE(read.ok()) << read.error().text();
    EXPECT_EQ(*read, std::optional<Credential>(Credential{"box", ""}));
    EXPECT_TRUE(delete_credential(target).ok());
}

// Only "not found" is no credential: one the store holds but cannot read is an error, so that
// nobody takes it for an empty password and deletes it.
TEST(Win32Credentials, ACredentialTheStoreCannotReadIsAnError) {
    const std::string target = win32_test::unique_name("karv-test/damaged-");
    ASSERT_TRUE(write_credential(target, {"box", "secret"}).ok());
    if (!win32_test::damage_wine_credential(target)) {
        EXPECT_TRUE(delete_credential(target).ok());
        GTEST_SKIP() << "not Wine's credential store";
    }
    auto read = read_credential(target);
    EXPECT_FALSE(read.ok());
    EXPECT_TRUE(delete_credential(target).ok());
}

} // namespace
} // namespace karv::platform
