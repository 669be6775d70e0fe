/*
 * Checks what is told about a distribution, first the parsers alone and then the whole
 * description. The parser tests feed text as os-release, ip and df give it, plus damaged forms,
 * and human_size gets byte counts at its rounding limits. DetailsTest calls distribution_details
 * on a simulated host, where the registry record leads to version, folder and disk, and programs
 * run through wsl.exe give release, address and usage. Its tests also read the log of wsl.exe
 * calls, because running a program in a stopped distribution would start it.
 */
#include "core/info/details.hpp"
#include "core/info/human_size.hpp"
#include "core/info/probe_output.hpp"
#include "core/platform/registry.hpp"
#include "core/registry/registry.hpp"
#include "support/fake_host.hpp"

#include "core/process/runner.hpp"
#include <cmath>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace karv {
namespace {

namespace fs = std::filesystem;

// ---- /etc/os-release -------------------------------------------------------------------------

TEST(OsReleasePrettyName, ReadsTheExactKeyAndStripsDoubleQuotesOnly) {
    struct Case {
        const char* text;
        std::optional<std::string> expected;
    };
    // The line splits at its first equals sign, so a=b stays whole as a value. Blanks around key
    // and value go, then one pair of double quotes; single quotes and inner backslashes stay. A
    // key with an empty value gives an empty string, while a missing key or one without an equals
    // sign gives no value.
    const Case cases[] = {
        {"NAME=\"Ubuntu\"\nPRETTY_NAME=\"Ubuntu 24.04.1 LTS\"\nID=ubuntu\n", "Ubuntu 24.04.1 LTS"},
        {"\n# PRETTY_NAME=commented\n\nPRETTY_NAME=Debian\n", "Debian"},
        {"PRETTY_NAME=\"Windows\"\r\nID=x\r\n", "Windows"},
        {"  PRETTY_NAME  =   \"spaced\"   ", "spaced"},
        {"PRETTY_NAME='single'", "'single'"},
        {"PRETTY_NAME=\"a \\\"quoted\\\" b\"", "a \\\"quoted\\\" b"},
        {"PRETTY_NAME=\"\"", ""},
        {"PRETTY_NAME=", ""},
        {"PRETTY_NAME=a=b", "a=b"},
        {"PRETTY_NAMES=x\npretty_name=y\nNAME=z\n", std::nullopt},
        {"PRETTY_NAME\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(os_release_pretty_name(c.text), c.expected) << c.text;
}

// ---- ip -4 addr show -------------------------------------------------------------------------

TEST(Ipv4Addresses, SkipsEveryAddressOfLoIncludingWslsSecondOne) {
    // The second address of lo does not begin with 127, so the address alone cannot rule it out;
    // the interface has to. The header "eth1@if7" still belongs to a usable interface, and its
    // address is kept.
    const char* text =
        "1: lo: <LOOPBACK,UP,LOWER_UP> mtu 65536 qdisc noqueue state UNKNOWN group default\n"
        "    inet 127.0.0.1/8 scope host lo\n"
        "       valid_lft forever preferred_lft forever\n"
        "    inet 10.255.255.254/32 brd 10.255.255.254 scope global lo\n"
        "       valid_lft forever preferred_lft forever\n"
        "2: eth0: <BROADCAST,MULTICAST,UP,LOWER_UP> mtu 1500 qdisc mq state UP group default\n"
        "    inet 172.20.1.5/20 brd 172.20.15.255 scope global eth0\n"
        "       valid_lft forever preferred_lft forever\n"
        "3: eth1@if7: <BROADCAST,UP> mtu 1500\n"
        "    inet 192.168.1.9/24 scope global secondary eth1\n";
    EXPECT_EQ(ipv4_addresses(text), (std::vector<std::string>{"172.20.1.5", "192.168.1.9"}));
}

TEST(Ipv4Addresses, LinesWithoutHeadersAndOddLines) {
    struct Case {
        const char* text;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        // No interface headers: the label at the end of the line still tells lo.
        {"inet 10.255.255.254/32 scope global lo\ninet 172.20.1.5/20 scope global eth0\n",
         {"172.20.1.5"}},
        // Loopback by address, wherever it stands.
        {"2: eth0: <UP>\n    inet 127.0.1.1/8 scope host eth0\n    inet 10.0.0.2/8 x eth0\n",
         {"10.0.0.2"}},
        // An address without prefix length does not match; neither does inet6 or a word inside.
        {"2: eth0: <UP>\n    inet 10.0.0.3 scope global eth0\n    inet6 fe80::1/64\n"
         "    notinet 10.0.0.4/8\n",
         {}},
        // CR LF line ends, duplicates kept in order.
        {"2: eth0: <UP>\r\n    inet 10.0.0.5/8 eth0\r\n    inet 10.0.0.5/8 eth0\r\n",
         {"10.0.0.5", "10.0.0.5"}},
        // An alias label of lo counts as lo.
        {"    inet 10.1.1.1/32 scope global lo:1\n", {}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ipv4_addresses(c.text), c.expected) << c.text;
}

// ---- df -B1 / --------------------------------------------------------------------------------

TEST(ParseDf, TakesTheFirstLineWithThreeByteCounts) {
    struct Case {
        const char* text;
        std::optional<DiskUsage> expected;
    };
    // The title line is passed over because its words are no numbers, and the row with dashes
    // because its second count is missing: the next row, 10 +4 6, is taken. UINT64_MAX still fits;
    // 18446744073709551616 is one more and must be refused, not wrapped to 0.
    const Case cases[] = {
        {"Filesystem 1B-blocks Used Available Use% Mounted on\n/dev/sdc 1000 400 600 40% /\n",
         DiskUsage{1000, 400, 600}},
        {"Filesystem 1B-blocks Used Available Use% Mounted on\nnone 1000 - 600 - /\n"
         "/dev/sdd 10 +4 6 40% /\n",
         DiskUsage{10, 4, 6}},
        {"/dev/sdc 18446744073709551615 0 18446744073709551615\n",
         DiskUsage{UINT64_MAX, 0, UINT64_MAX}},
        {"/dev/sdc 18446744073709551616 0 1\n", std::nullopt},
        {"/dev/sdc 1,000 1 1\n", std::nullopt},
        {"/dev/sdc -1 1 1\n", std::nullopt},
        {"/dev/sdc + 1 1\n", std::nullopt},
        {"/dev/sdc 1 2\n", std::nullopt},
        {"\n\n   /dev/sdc\t7\t3\t4\n", DiskUsage{7, 3, 4}},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_df(c.text), c.expected) << c.text;
}

// ---- human_size ------------------------------------------------------------------------------

TEST(HumanSize, UnitsOf1024WithTiesToEven) {
    // Below 1 MB no decimals are shown, and a half goes to the even digit: 1536 is 1.5 KB and
    // gives 2, 2560 is 2.5 and also gives 2, 3584 is 3.5 and gives 4. The unit is chosen before
    // rounding, so 1048575 reads 1024 KB and not 1.00 MB. TB is the largest unit, so 2^60 bytes
    // are 1048576 of them.
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1 KB"},
        {1536, "2 KB"},
        {2560, "2 KB"},
        {3584, "4 KB"},
        {1048575, "1024 KB"},
        {1048576, "1.00 MB"},
        {1179648, "1.12 MB"},
        {1000000000, "953.67 MB"},
        {1ULL << 30, "1.00 GB"},
        {5ULL << 30, "5.00 GB"},
        {1ULL << 40, "1.00 TB"},
        {1ULL << 60, "1048576.00 TB"},
        {UINT64_MAX, "16777216.00 TB"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(human_size(bytes), text) << bytes;
}

// ---- distribution_details against the simulated host ------------------------------------------

class DetailsTest : public ::testing::Test {
  protected:
    test::FakeHost host;

    std::vector<std::vector<std::string>> inside_calls() const {
        std::vector<std::vector<std::string>> out;
        // Keeps the calls that run a program in a distribution, with at least one argument after
        // its name; the --list calls, which just ask WSL what is running, fall out.
        for (auto& call : host.calls_of("wsl.exe"))
            if (call.size() > 3 && call[1] == "-d")
                out.push_back(call);
        return out;
    }
};

TEST_F(DetailsTest, ARunningCreatedDistributionIsFullyDescribed) {
    auto folder = host.import_distribution("dev", true);
    host.set_running("dev");
    auto d = distribution_details("dev", true).value();
    EXPECT_EQ(d.name, "dev");
    EXPECT_TRUE(d.is_default);
    EXPECT_TRUE(d.running);
    EXPECT_TRUE(d.managed);
    EXPECT_FALSE(d.from_store);
    EXPECT_FALSE(d.sparse);
    EXPECT_EQ(d.version, 2u);
    EXPECT_EQ(d.default_uid, 0u);
    EXPECT_EQ(d.base_path, folder);
    EXPECT_EQ(d.disk, folder / "ext4.vhdx");
    EXPECT_EQ(d.disk_size, fs::file_size(folder / "ext4.vhdx"));
    EXPECT_EQ(d.release, "Ubuntu 24.04.1 LTS");
    EXPECT_EQ(d.ipv4, "172.20.0.2") << "lo's 10.255.255.254 is not the distribution's address";
    EXPECT_EQ(d.usage, (DiskUsage{1081101176832, 2147483648, 1023961321472}));
    // Each probe after the first confirms that the distribution still runs.
    const std::vector<std::vector<std::string>> expected = {
        {"wsl.exe", "--list", "--running", "--quiet"},
        {"wsl.exe", "-d", "dev", "--exec", "cat", "/etc/os-release"},
        {"wsl.exe", "--list", "--running", "--quiet"},
        {"wsl.exe", "-d", "dev", "--exec", "ip", "-4", "addr", "show"},
        {"wsl.exe", "--list", "--running", "--quiet"},
        {"wsl.exe", "-d", "dev", "--exec", "df", "-B1", "/"},
    };
    auto calls = host.calls_of("wsl.exe");
    // Only the last six calls are compared, so others logged earlier do no harm. The length has to
    // be asserted first: end() - 6 on a shorter list would be undefined. That 6 must change along
    // with the expected list.
    ASSERT_GE(calls.size(), expected.size());
    EXPECT_EQ(std::vector(calls.end() - 6, calls.end()), expected);
}

TEST_F(DetailsTest, NothingRunsInsideAStoppedDistribution) {
    host.import_distribution("dev", true);
    host.import_distribution("other", false);
    // The second argument asks for the probes inside the distribution; here it is true and still
    // nothing may run, because "other" is not running.
    auto d = distribution_details("other", true).value();
    EXPECT_FALSE(d.running);
    EXPECT_FALSE(d.is_default);
    EXPECT_FALSE(d.managed);
    EXPECT_TRUE(d.disk.has_value());
    EXPECT_FALSE(d.release || d.ipv4 || d.usage);
    EXPECT_TRUE(inside_calls().empty());

    host.set_running("other");
    auto unprobed = distribution_details("other", false).value();
    EXPECT_TRUE(unprobed.running);
    EXPECT_FALSE(unprobed.release || unprobed.ipv4 || unprobed.usage);
    EXPECT_TRUE(inside_calls().empty());
}

TEST_F(DetailsTest, ANameWithoutRegistryRecordGetsTheDefaults) {
    // A name without a record is no error: version 2 and user 0 stand in, and folder and disk are
    // absent.
    auto d = distribution_details("ghost", true).value();
    EXPECT_EQ(d.name, "ghost");
    EXPECT_EQ(d.version, 2u);
    EXPECT_EQ(d.default_uid, 0u);
    EXPECT_FALSE(d.base_path || d.disk);
    EXPECT_EQ(d.disk_size, 0u);
    EXPECT_FALSE(d.from_store || d.sparse || d.running || d.managed || d.is_default);
}

TEST_F(DetailsTest, RecordValuesDecideDiskStoreAndSparse) {
    auto folder = host.import_distribution("dev", false);
    auto lxss = platform::RegistryKey::open_current_user(lxss_key_path, platform::RegAccess::Write);
    ASSERT_TRUE(lxss.ok());
    auto record = find_distro_record("dev");
    ASSERT_TRUE(record.ok());
    // The record is reached by its own key name, not by the distribution's name. Its values are
    // then changed in place, and the later calls of distribution_details have to show the change.
    auto key = lxss->open_subkey(record->key, platform::RegAccess::Write);
    ASSERT_TRUE(key.ok());

    // A disk with unallocated ranges is sparse.
    fs::resize_file(folder / "ext4.vhdx", 64ull << 20);
    ASSERT_TRUE(
        key->set_string("PackageFamilyName", "CanonicalGroupLimited.Ubuntu_79rhkp1fndgsc").ok());
    auto d = distribution_details("dev", true).value();
    EXPECT_TRUE(d.from_store);
    EXPECT_TRUE(d.sparse);
    // The size is the length of the file, 64 * 1048576 = 67108864 bytes, not the smaller space it
    // takes up on the drive.
    EXPECT_EQ(d.disk_size, 64ull << 20);

    // WSL 1 has no virtual disk, even with an ext4.vhdx in its folder.
    ASSERT_TRUE(key->set_dword("Version", 1).ok());
    ASSERT_TRUE(key->set_string("PackageFamilyName", "").ok());
    d = distribution_details("dev", true).value();
    EXPECT_EQ(d.version, 1u);
    EXPECT_FALSE(d.disk);
    EXPECT_EQ(d.disk_size, 0u);
    EXPECT_FALSE(d.sparse);
    EXPECT_FALSE(d.from_store);

    // A folder named like the disk is no disk.
    ASSERT_TRUE(key->set_dword("Version", 2).ok());
    // The name exists again, but as a directory, so a check for mere existence would take it for
    // the disk. The record still names the folder, hence base_path is given.
    fs::remove(folder / "ext4.vhdx");
    fs::create_directory(folder / "ext4.vhdx");
    d = distribution_details("dev", true).value();
    EXPECT_FALSE(d.disk);
    EXPECT_EQ(d.base_path, folder);
}

TEST_F(DetailsTest, ProbesOfAStoppedOrUnknownDistributionAreAbsent) {
    host.import_distribution("dev", true);
    EXPECT_EQ(distribution_ipv4("dev").value(), std::nullopt);
    EXPECT_EQ(disk_usage("dev").value(), std::nullopt);
    EXPECT_EQ(distribution_ipv4("ghost").value(), std::nullopt);
    EXPECT_TRUE(inside_calls().empty());
    // The release query has no running check of its own; an unknown name gives none.
    EXPECT_EQ(distribution_pretty_name("dev").value(), "Ubuntu 24.04.1 LTS");
    EXPECT_EQ(distribution_pretty_name("ghost").value(), std::nullopt);
}

// "Stopped" or "no address" would be guesses when WSL cannot answer: its failure is the answer.
TEST_F(DetailsTest, AWslThatCannotAnswerIsAnError) {
    host.import_distribution("dev", true);
    host.set_running("dev");
    {
        // Cuts the wait for a hung program to one second, the time the message quotes. The block
        // ends this object's life before the later cases run.
        ScopedReadTimeLimit short_limit(std::chrono::seconds(1));
        // The switch is aimed at the address query, which comes after the running check and the
        // release query. Even with those answered, the failure of one probe makes the whole result
        // an error.
        host.set_switch("fault-wsl.exe", "hang ip -4 addr");
        auto hung = distribution_details("dev", true);
        ASSERT_FALSE(hung);
        EXPECT_EQ(hung.error().text(), "wsl.exe did not answer within 1 s");
        host.clear_switch("fault-wsl.exe");
    }
    host.set_switch("fault-wsl.exe", "crash --running");
    auto crashed = distribution_details("dev", true);
    ASSERT_FALSE(crashed);
    EXPECT_TRUE(crashed.error().text().starts_with("wsl.exe --list failed — exit code "))
        << crashed.error().text();

    // PATH now leads to a folder that offers no wsl.exe, so the program cannot be started at all
    // and the crash switch, still set, plays no part.
    host.set_env("PATH", (host.root / "empty").string());
    auto missing = distribution_details("dev", true);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text(), "wsl.exe not found — is WSL installed?");
}

} // namespace
} // namespace karv
