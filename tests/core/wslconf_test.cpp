/*
 * Checks how the .wslconfig file in the user's profile and /etc/wsl.conf inside a distro are read,
 * changed and written. Each test that touches files or distros first builds a FakeHost, then puts
 * a file or a distro list in place, calls the functions under test and compares the exact bytes,
 * error texts and reports left behind. The .wslconfig tests work on a real file below
 * host.profile, while the wsl.conf tests go through simulated wsl.exe calls, whose effects are
 * read back from distros.json. One group of cases needs no file and works on parsed text alone.
 */
#include "core/config/wslconfig.hpp"
#include "core/host_capture.hpp"
#include "support/fake_host.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace karv {
namespace {

namespace fs = std::filesystem;
using test::FakeHost;
using Call = std::vector<std::string>;

TEST(WslConfig, ReadSetAndWriteKeepsEverythingElse) {
    FakeHost host;
    fs::path file = host.profile / ".wslconfig";
    EXPECT_EQ(wslconfig_path(), file);
    // A file that does not exist yet reads as an empty document, not as an error, and the
    // networking mode falls back to "nat".
    EXPECT_EQ(*read_wslconfig(), IniDocument{});
    EXPECT_EQ(wslconfig_networking_mode(), "nat");

    // The text goes in with bare line feeds and a capitalised value, so the checks below also show
    // that writing turns line ends into CRLF and that the mode is returned in lower case.
    test::write_file(file, "# mine\n[wsl2]\nmemory=4GB\nprocessors=2\nnetworkingMode=Mirrored\n"
                           "[experimental]\nsparseVhd=true\n");
    EXPECT_EQ(wslconfig_networking_mode(), "mirrored");
    IniDocument doc = *read_wslconfig();
    // Setting a key takes the old line out and adds the new one at the end of its section, so
    // memory ends up after networkingMode in the expected text, with a blank line before the next
    // section.
    set_or_remove_key(doc, "wsl2", "memory", "8GB");
    test::CapturedReports reports;
    ASSERT_TRUE(write_wslconfig(doc).ok());
    EXPECT_EQ(test::read_file(file),
              "# mine\r\n[wsl2]\r\nprocessors=2\r\nnetworkingMode=Mirrored\r\n"
              "memory=8GB\r\n\r\n[experimental]\r\nsparseVhd=true\r\n");
    EXPECT_EQ(reports.text(),
              file.string() + " written — run `karv shutdown` for it to take effect\n");

    // An empty document is a valid thing to write: the file stays in place with no content.
    ASSERT_TRUE(write_wslconfig(IniDocument{}).ok());
    EXPECT_EQ(test::read_file(file), "");
}

// WSL reads the file too: one the reader cannot use is left exactly as it is, and the change
// fails with the reader's fault instead of taking every setting of the user out of effect.
TEST(WslConfig, AFileThatCannotBeUsedIsNeverReplaced) {
    FakeHost host;
    fs::path file = host.profile / ".wslconfig";
    struct Case {
        const char* text;
        std::string fault;
    } cases[] = {
        {"[wsl2]\n  # indented note\nmemory=4GB\n",
         "line 2: a comment that does not start in the first column"},
        {"[wsl2]\nmemory=4GB\\\nprocessors\n", "line 3: a key without \"=\" or \":\" after it"},
    };
    for (const auto& c : cases) {
        test::write_file(file, c.text);
        auto doc = read_wslconfig();
        ASSERT_FALSE(doc) << c.text;
        EXPECT_EQ(doc.error().text(), file.string() + " cannot be used — " + c.fault);
        // The mode has no way to report an error, so an unusable file gives the same "nat" as a
        // missing one.
        EXPECT_EQ(wslconfig_networking_mode(), "nat");
        test::CapturedReports reports;
        auto updated = update_wslconfig(
            [](IniDocument& d) { set_or_remove_key(d, "wsl2", "processors", "4"); });
        ASSERT_FALSE(updated);
        // The update fails with the very text that reading gave, and the checks after it show that
        // neither the file nor the reports changed.
        EXPECT_EQ(updated.error().text(), doc.error().text());
        EXPECT_EQ(test::read_file(file), c.text);
        EXPECT_EQ(reports.text(), "");
    }
    // Counts the entries of the profile folder after the failed updates: a leftover temporary or
    // lock file would make it more than 1.
    EXPECT_EQ(std::distance(fs::directory_iterator(host.profile), fs::directory_iterator()), 1)
        << "only .wslconfig: the lock lies in the data folder";

    // A byte-order mark from a Windows editor is no fault.
    test::write_file(file, "\xEF\xBB\xBF[wsl2]\r\nmemory=2GB\r\n");
    EXPECT_EQ(ini_get(*read_wslconfig(), "wsl2", "memory", ""), "2GB");
}

// Notepad's and PowerShell's "Unicode": refused by the name of its encoding, the file untouched.
TEST(WslConfig, AUtf16FileIsRefusedByItsEncoding) {
    FakeHost host;
    fs::path file = host.profile / ".wslconfig";
    // Widens each char to two bytes by adding a zero byte, which is right for ASCII text only: "m"
    // becomes 6D 00 in little-endian and 00 6D in big-endian order.
    auto utf16 = [](std::string_view text, bool big_endian, bool bom) {
        std::string out = bom ? (big_endian ? "\xFE\xFF" : "\xFF\xFE") : "";
        for (char c : text) {
            if (big_endian)
                out += '\0';
            out += c;
            if (!big_endian)
                out += '\0';
        }
        return out;
    };
    const std::string text = "; mine\r\n[wsl2]\r\nmemory=4GB\r\n";
    // The bytes are a std::string because the zero bytes in them would end a C string early; the
    // forms without a mark can be told apart only by where those zeros stand.
    struct Case {
        std::string bytes;
        const char* form;
    } cases[] = {
        {utf16(text, false, true), "UTF-16 LE"},
        {utf16(text, true, true), "UTF-16 BE"},
        {utf16(text, false, false), "UTF-16 LE"},
        {utf16(text, true, false), "UTF-16 BE"},
        {"\xFF\xFE", "UTF-16 LE"}, // only the mark
    };
    for (const auto& c : cases) {
        test::write_file(file, c.bytes);
        const std::string fault = file.string() + " cannot be used — it is saved as " + c.form +
                                  ", not UTF-8; save it as UTF-8";
        auto doc = read_wslconfig();
        ASSERT_FALSE(doc) << c.form;
        EXPECT_EQ(doc.error().text(), fault);
        test::CapturedReports reports;
        auto updated =
            update_wslconfig([](IniDocument& d) { set_or_remove_key(d, "wsl2", "memory", "8GB"); });
        ASSERT_FALSE(updated) << c.form;
        EXPECT_EQ(updated.error().text(), fault);
        EXPECT_EQ(test::read_file(file), c.bytes) << c.form;
        EXPECT_EQ(reports.text(), "");
    }
}

// A change keeps what the user wrote besides the key: comment lines in their place and the
// byte-order mark; the key itself is written by the writing rules.
TEST(WslConfig, AChangeKeepsTheCommentsAndTheByteOrderMark) {
    FakeHost host;
    fs::path file = host.profile / ".wslconfig";
    // The mark is written as hex escapes, which take in every hex digit that follows. "#" and "["
    // end the last one; text starting with a digit or a letter from a to f would need a split
    // literal.
    struct Case {
        const char* text;
        const char* written;
    } cases[] = {
        {"\xEF\xBB\xBF# for the build box\r\n[wsl2]\r\n; 4GB was too little\r\nmemory=4GB\r\n"
         "processors=2\r\n# end\r\n",
         "\xEF\xBB\xBF# for the build box\r\n[wsl2]\r\n; 4GB was too little\r\nprocessors=2\r\n"
         "# end\r\nmemory=8GB\r\n"},
        {"\xEF\xBB\xBF", "\xEF\xBB\xBF[wsl2]\r\nmemory=8GB\r\n"},
        {"[wsl2]\nmemory = 4GB\n", "[wsl2]\r\nmemory=8GB\r\n"},
    };
    for (const auto& c : cases) {
        test::write_file(file, c.text);
        // The third case shows the writing rules at work: "memory = 4GB" comes back as
        // "memory=8GB", without the blanks around the sign.
        ASSERT_TRUE(update_wslconfig([](IniDocument& d) {
                        set_or_remove_key(d, "wsl2", "memory", "8GB");
                    }).ok())
            << c.text;
        EXPECT_EQ(test::read_file(file), c.written);
    }
}

// As WSL reads the file: names without regard to ASCII letter case, every section of one name
// read as one, the first value of a key the one that counts. A change takes out every value of
// the key in those sections and sets it last in the first of them; every other line stays.
TEST(WslConfig, KeysAreReadAndChangedAsWslReadsThem) {
    // In the third case the value read is 2GB, as the 1GB belongs to [other]. The change removes
    // it from [WSL2], which stays as an empty section, and puts 8GB after swap=0 in [wsl2]. A
    // blank line is added after the new key when another section follows, but a removal adds none.
    struct Case {
        const char* title;
        const char* text;
        std::optional<std::string> value;
        const char* read;    // the memory value before the change
        const char* written; // after setting (or, without a value, removing) memory
    } cases[] = {
        {"a section and key in capitals", "[WSL2]\nMemory=4GB\nswap=0\n", "8GB", "4GB",
         "[WSL2]\r\nswap=0\r\nmemory=8GB\r\n"},
        {"the first value of the key counts; later ones go",
         "[wsl2]\nmemory=4GB\n; note\nmemory=2GB\nswap=0\n[Wsl2]\nMEMORY=1GB\nkernel=k\n", "8GB",
         "4GB", "[wsl2]\r\n; note\r\nswap=0\r\nmemory=8GB\r\n\r\n[Wsl2]\r\nkernel=k\r\n"},
        {"a key only in a later section of the name moves to the first",
         "[wsl2]\nswap=0\n[other]\nmemory=1GB\n[WSL2]\nmemory=2GB\n", "8GB", "2GB",
         "[wsl2]\r\nswap=0\r\nmemory=8GB\r\n\r\n[other]\r\nmemory=1GB\r\n[WSL2]\r\n"},
        {"a missing key goes to the first section of the name",
         "[Wsl2]\nswap=0\n# last\n\n[wsl2]\nkernel=k\n", "8GB", "",
         "[Wsl2]\r\nswap=0\r\n# last\r\nmemory=8GB\r\n\r\n[wsl2]\r\nkernel=k\r\n"},
        {"a missing section is added at the end", "[boot]\nsystemd=true\n", "8GB", "",
         "[boot]\r\nsystemd=true\r\n\r\n[wsl2]\r\nmemory=8GB\r\n"},
        {"a removal takes every value WSL could read",
         "[WSL2]\nMemory=4GB\nswap=0\n[wsl2]\nmemory=2GB\n", std::nullopt, "4GB",
         "[WSL2]\r\nswap=0\r\n[wsl2]\r\n"},
        {"a removal adds no section", "[boot]\nsystemd=true\n", std::nullopt, "",
         "[boot]\r\nsystemd=true\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        auto doc = parse_ini(c.text);
        ASSERT_TRUE(doc);
        EXPECT_EQ(ini_get(*doc, "wsl2", "memory", ""), c.read);
        set_or_remove_key(*doc, "wsl2", "memory", c.value);
        EXPECT_EQ(ini_text(*doc), c.written);
        // The fallback "none" tells a removed key from one with an empty value, so one check
        // serves both setting and removing.
        EXPECT_EQ(ini_get(*doc, "wsl2", "memory", "none"), c.value.value_or("none"));
    }

    // The cases above work on parsed text; this one shows that the lookup through the file ignores
    // letter case in section and key names too.
    FakeHost host;
    test::write_file(host.profile / ".wslconfig", "[WSL2]\r\nNETWORKINGMODE=Mirrored\r\n");
    EXPECT_EQ(wslconfig_networking_mode(), "mirrored");
}

TEST(WslConfig, AFileThatIsALinkStaysALink) {
#ifdef _WIN32
    // GTEST_SKIP returns from the test, so nothing below it runs on Windows.
    GTEST_SKIP() << "symbolic links need a privilege on Windows";
#endif
    FakeHost host;
    fs::path real = host.root / "dotfiles" / "wslconfig";
    test::write_file(real, "[wsl2]\nmemory=4GB\n");
    fs::create_symlink(real, host.profile / ".wslconfig");
    // The change must reach the file behind the link. Replacing the path itself would leave a
    // plain file in the profile and the real one unchanged, which the two checks below would
    // catch.
    ASSERT_TRUE(update_wslconfig([](IniDocument& doc) {
                    set_or_remove_key(doc, "wsl2", "swap", "0");
                }).ok());
    EXPECT_TRUE(fs::is_symlink(host.profile / ".wslconfig"));
    EXPECT_EQ(test::read_file(real), "[wsl2]\r\nmemory=4GB\r\nswap=0\r\n");
}

TEST(WslConfig, WithoutAProfileTheFileIsInTheCurrentFolder) {
    FakeHost host;
    // An empty USERPROFILE counts as no profile, and the path then becomes relative to the current
    // folder.
    host.set_env("USERPROFILE", "");
    EXPECT_EQ(wslconfig_path(), fs::path(".") / ".wslconfig");
}

// Gives each test a host with two distros: index 0 is "dev", running and with a CRLF wsl.conf, and
// index 1 is "bare", stopped and without one. The tests rely on this order.
class WslConfTest : public ::testing::Test {
  protected:
    FakeHost host;
    void SetUp() override {
        test::write_distros(host, R"([{"name": "dev", "state": "Running",
            "files": {"/etc/wsl.conf": "[boot]\r\nsystemd=true\r\n"}},
            {"name": "bare", "state": "Stopped"}])");
    }
    // Parses distros.json anew on each call, so the result shows the state after the latest
    // simulated command; a value kept from before a write would be stale.
    nlohmann::json distro(size_t i) const {
        return nlohmann::json::parse(test::read_file(host.state / "distros.json"))[i];
    }
};

TEST_F(WslConfTest, ReadsAndWritesWithABackupAndLineFeeds) {
    IniDocument doc = read_wsl_conf("dev");
    EXPECT_EQ(ini_get(doc, "boot", "systemd", ""), "true");
    // Checked right after the read, while that call is still the last one logged.
    EXPECT_EQ(host.calls_of("wsl.exe").back(),
              (Call{"wsl.exe", "-d", "dev", "--user", "root", "--exec", "cat", "/etc/wsl.conf"}));

    // The value holds a variable and backquotes that a shell would expand; they must arrive in the
    // file letter for letter.
    set_or_remove_key(doc, "user", "default", "me $HOME `x`");
    test::CapturedReports reports;
    ASSERT_TRUE(write_wsl_conf("dev", doc).ok());
    // Unlike .wslconfig, this file is written with line feeds only, even though it was read with
    // CRLF. The backup keeps the old bytes, CRLF included.
    EXPECT_EQ(distro(0)["files"]["/etc/wsl.conf"],
              "[boot]\nsystemd=true\n\n[user]\ndefault=me $HOME `x`\n");
    EXPECT_EQ(distro(0)["files"]["/etc/wsl.conf.bak"], "[boot]\r\nsystemd=true\r\n");
    EXPECT_EQ(distro(0)["state"], "Stopped"); // stopped so that its next start reads the file
    EXPECT_EQ(reports.text(), "dev: /etc/wsl.conf written (the old one is at /etc/wsl.conf.bak)\n");
    auto sh = host.calls_of("wsl.exe");
    bool terminated = false;
    // Looks through all the calls, so the test does not depend on where among them the terminate
    // comes.
    for (const auto& call : sh)
        terminated = terminated || call == Call{"wsl.exe", "--terminate", "dev"};
    EXPECT_TRUE(terminated);
}

TEST_F(WslConfTest, MissingFileEmptyDocumentAndFailures) {
    EXPECT_EQ(read_wsl_conf("bare"), IniDocument{});
    ASSERT_TRUE(write_wsl_conf("bare", IniDocument{}).ok());
    EXPECT_EQ(distro(1)["files"]["/etc/wsl.conf"], "");
    // With no earlier file there is nothing to keep, so no backup appears.
    EXPECT_FALSE(distro(1)["files"].contains("/etc/wsl.conf.bak"));

    // Counted beforehand so that the check below sees only the calls made for the unregistered
    // distro.
    size_t runs = host.calls_of("wsl.exe").size();
    auto ghost = write_wsl_conf("ghost", IniDocument{});
    ASSERT_FALSE(ghost.ok());
    EXPECT_EQ(ghost.error().text(), "ghost: not registered");
    EXPECT_EQ(host.calls_of("wsl.exe").size(), runs + 1); // only the registration check

    // Makes the simulated distro refuse the write; the message of its shell must then reach the
    // caller behind the distro's name and the path.
    host.set_switch("wsl-conf-readonly");
    auto refused = write_wsl_conf("dev", IniDocument{});
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().text(),
              "dev: could not write /etc/wsl.conf — sh: 2: cannot create /etc/wsl.conf: "
              "Read-only file system");
}

} // namespace
} // namespace karv
