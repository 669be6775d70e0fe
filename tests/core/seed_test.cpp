/*
 * Checks the cloud-init user data for a new distribution, the path it gets, and the password hash
 * it may carry. The rendered text is compared as a whole, so a changed blank or line break fails a
 * test. default_user_password_hash gives an optional hash, and render_user_data turns a missing
 * one into a locked user and a present one into a password login. The path and password tests run
 * on a fake host that supplies the profile folder and credential store.
 */
#include "core/crypto/sha512_crypt.hpp"
#include "core/lifecycle/default_password.hpp"
#include "core/lifecycle/seed.hpp"
#include "core/platform/credentials.hpp"
#include "support/fake_host.hpp"

#include <gtest/gtest.h>
#include <sstream>
#include <vector>

namespace karv {
namespace {

namespace fs = std::filesystem;

// The seed for "dev" written out line by line; the password lines go after the sudo rule.
std::string expected_dev_seed(const std::string& password_lines) {
    // Indentation carries meaning in YAML, so password_lines must bring its own four blanks and
    // closing line feed. Files in the home folder are deferred because cloud-init writes them
    // early otherwise, before the user box exists to own them. generateHosts=false keeps WSL from
    // replacing the /etc/hosts written here.
    std::string text =
        "#cloud-config\n"
        "\n"
        "users:\n"
        "\n"
        "  - name: box\n"
        "    groups: sudo,users,netdev,audio\n"
        "    sudo: ALL=(ALL) NOPASSWD:ALL\n" +
        password_lines +
        "    shell: /bin/bash\n"
        "\n"
        "write_files:\n"
        "\n"
        "  - path: /etc/wsl.conf\n"
        "    append: true\n"
        "    content: |\n"
        "      [user]\n"
        "      default=box\n"
        "      [network]\n"
        "      hostname=dev\n"
        "      generateHosts=false\n"
        "\n"
        "  - path: /etc/hostname\n"
        "    defer: true\n"
        "    content: |\n"
        "      dev\n"
        "\n"
        "  - path: /etc/hosts\n"
        "    content: |\n"
        "      127.0.0.1       localhost\n"
        "      127.0.1.1       dev.  dev\n"
        "\n"
        "  - path: /home/box/.hushlogin\n"
        "    owner: box:box\n"
        "    defer: true\n"
        "\n"
        "  - path: /home/box/.bash_aliases\n"
        "    owner: box:box\n"
        "    defer: true\n"
        "    content: |\n"
        "      alias install-docker=\"curl -L https://get.docker.com/docker.sh | sh\"\n"
        "\n"
        "runcmd:\n"
        "  - hostnamectl --transient set-hostname dev\n";
    return text;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline yields no extra entry after a final line feed, so the count is one less than an
    // editor shows. A carriage return would stay in the line.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(Seed, WithoutPasswordTheUserIsLockedAndNoPasswordLineIsWritten) {
    auto seed = render_user_data("dev", std::nullopt);
    EXPECT_EQ(seed, expected_dev_seed("    lock_passwd: true\n"));
    // 42 fixed lines plus the one lock_passwd line.
    EXPECT_EQ(lines_of(seed).size(), 43u); // 44 lines, the last one empty
}

TEST(Seed, WithPasswordHashTheHashTakesLineEight) {
    // The dollar signs, dot and slash must come through unchanged, without quoting or expansion.
    const std::string hash = "$6$saltsalt$abc./DEF0123";
    auto seed = render_user_data("dev", hash);
    EXPECT_EQ(seed,
              expected_dev_seed("    hashed_passwd: " + hash + "\n" + "    lock_passwd: false\n"));
    auto lines = lines_of(seed);
    ASSERT_EQ(lines.size(), 44u); // 45 lines, the last one empty
    // Indexes start at 0, so 7 is line eight, right after the sudo rule.
    EXPECT_EQ(lines[7], "    hashed_passwd: " + hash);
}

TEST(Seed, EveryPlaceholderTakesTheName) {
    // Short names too: a second placeholder on the same line must not be skipped over.
    for (std::string name : {"web-01", "a", "ab"}) {
        auto seed = render_user_data(name, std::nullopt);
        // The finished seed has no brace of its own, so one found here is a placeholder left
        // unfilled.
        EXPECT_EQ(seed.find('{'), std::string::npos) << name;
        // A carriage return would end up in files that Linux reads, for instance as part of the
        // host name.
        EXPECT_EQ(seed.find('\r'), std::string::npos) << name;
        auto lines = lines_of(seed);
        ASSERT_EQ(lines.size(), 43u) << name;
        // The name goes to five places on four lines: wsl.conf, /etc/hostname, twice in the
        // /etc/hosts entry, and the hostnamectl command.
        EXPECT_EQ(lines[18], "      hostname=" + name);
        EXPECT_EQ(lines[24], "      " + name);
        EXPECT_EQ(lines[29], "      127.0.1.1       " + name + ".  " + name);
        EXPECT_EQ(lines[42], "  - hostnamectl --transient set-hostname " + name);
    }
}

TEST(SeedPath, LiesInTheProfileOrElseTheCurrentFolder) {
    test::FakeHost host;
    auto path = seed_path("dev");
    ASSERT_TRUE(path.ok()) << path.error().text();
    EXPECT_EQ(*path, host.profile / ".cloud-init" / "dev.user-data");
    // Asking for the path also creates the folder, so a caller can write the file straight away.
    EXPECT_TRUE(fs::is_directory(host.profile / ".cloud-init"));

    // The current folder belongs to the whole process. It is put back before the assertions,
    // because a failing ASSERT leaves the test at once and later tests would run in the wrong
    // folder.
    auto previous = fs::current_path();
    fs::current_path(host.root);
    // An empty USERPROFILE counts as having no profile.
    host.set_env("USERPROFILE", "");
    auto fallback = seed_path("dev");
    fs::current_path(previous);
    ASSERT_TRUE(fallback.ok()) << fallback.error().text();
    // The fallback path is relative, so it depends on the current folder; the folder itself was
    // made under host.root.
    EXPECT_EQ(*fallback, fs::path(".") / ".cloud-init" / "dev.user-data");
    EXPECT_TRUE(fs::is_directory(host.root / ".cloud-init"));
}

TEST(SeedPath, ANameThatIsNoFileNameGivesNoPath) {
    test::FakeHost host;
    // Covers climbing out of the folder, an absolute path, a drive prefix, and Windows device
    // names, which stay reserved in lower case and with an extension.
    for (const char* name : {"../../escaped", "/etc/shadow", "C:x", "NUL", "com1.x"}) {
        auto path = seed_path(name);
        ASSERT_FALSE(path.ok()) << name;
        EXPECT_EQ(path.error().text(), std::string(name) + ": not usable as a file or folder name");
    }
    // The name is checked before anything is created, so a refusal leaves no folder behind.
    EXPECT_FALSE(fs::exists(host.profile / ".cloud-init"));
}

TEST(SeedPath, AFileWhereTheFolderGoesIsAnIoError) {
    test::FakeHost host;
    // A plain file already holds the folder's name, so the folder cannot be created.
    test::write_file(host.profile / ".cloud-init", "not a folder");
    auto path = seed_path("dev");
    ASSERT_FALSE(path.ok());
    EXPECT_EQ(path.error().kind(), Error::Kind::Io);
}

TEST(DefaultUserPassword, ComesFromTheCredentialStoreAsASha512CryptHash) {
    test::FakeHost host;
    auto none = default_user_password_hash();
    ASSERT_TRUE(none.ok()) << none.error().text();
    // A missing credential is a success without a value, not an error.
    EXPECT_FALSE(none->has_value());

    ASSERT_TRUE(platform::write_credential(platform::default_user_credential_target,
                                           {"box", "correct horse"})
                    .ok());
    auto first = default_user_password_hash();
    auto second = default_user_password_hash();
    ASSERT_TRUE(first.ok() && first->has_value()) << first.error().text();
    ASSERT_TRUE(second.ok() && second->has_value());
    // The first star opens the result, the second the optional inside it.
    const std::string& hash = **first;
    EXPECT_TRUE(hash.starts_with("$6$")) << hash;
    EXPECT_EQ(hash.find("correct horse"), std::string::npos);
    // Two calls with the same password must differ, so tests cannot compare against a fixed hash.
    EXPECT_NE(hash, **second) << "every seed gets a fresh salt";
    // The hash verifies: hashing the password with the hash as setting gives the hash again.
    auto again = sha512_crypt("correct horse", hash);
    ASSERT_TRUE(again.ok());
    // sha512_crypt takes the salt from the setting, and a crypt hash carries its own salt in
    // front, which is why the stored hash can serve as the setting.
    EXPECT_EQ(*again, hash);
}

TEST(DefaultUserPassword, AnEmptySecretCountsAsNoPassword) {
    test::FakeHost host;
    ASSERT_TRUE(
        platform::write_credential(platform::default_user_credential_target, {"box", ""}).ok());
    auto hash = default_user_password_hash();
    ASSERT_TRUE(hash.ok());
    // Same outcome as with no credential at all, so a seed made from it locks the user instead of
    // carrying a hash of an empty password.
    EXPECT_FALSE(hash->has_value());
}

} // namespace
} // namespace karv
