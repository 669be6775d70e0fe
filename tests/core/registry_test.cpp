#include "core/registry/registry.hpp"

#include "core/text/path_text.hpp"
#include "support/fake_host.hpp"

#include <gtest/gtest.h>

namespace karv {
namespace {

using platform::RegistryKey;
using platform::RegType;
using platform::RegValue;

RegValue raw(RegType type, std::vector<std::uint8_t> data) {
    return {static_cast<std::uint32_t>(type), std::move(data)};
}

RegValue utf16(RegType type, std::u16string_view text, int extra_nuls = 1) {
    RegValue value{static_cast<std::uint32_t>(type), {}};
    for (char16_t c : text) {
        value.data.push_back(static_cast<std::uint8_t>(c & 0xFF));
        value.data.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    for (int i = 0; i < extra_nuls; ++i)
        value.data.insert(value.data.end(), {0, 0});
    return value;
}

TEST(RegistryValueRules, TextAcceptsTheThreeStringTypesOnly) {
    struct Case {
        const char* what;
        std::optional<RegValue> value;
        std::optional<std::string> text;
    };
    const Case cases[] = {
        {"REG_SZ", utf16(RegType::Sz, u"Ubuntu"), "Ubuntu"},
        {"REG_EXPAND_SZ is not expanded", utf16(RegType::ExpandSz, u"%USERPROFILE%\\x"),
         "%USERPROFILE%\\x"},
        {"REG_MULTI_SZ separators become line feeds",
         utf16(RegType::MultiSz, std::u16string_view(u"a\0b", 3), 2), "a\nb"},
        {"every trailing NUL goes", utf16(RegType::Sz, u"x", 3), "x"},
        {"no terminator at all", utf16(RegType::Sz, u"x", 0), "x"},
        {"odd trailing byte ignored", raw(RegType::Sz, {'h', 0, 'i', 0, 'z'}), "hi"},
        {"lone surrogate becomes U+FFFD", raw(RegType::Sz, {0x00, 0xD8, 'a', 0}),
         "\xEF\xBF\xBD"
         "a"},
        {"surrogate pair", utf16(RegType::Sz, u"\U0001F600"), "\xF0\x9F\x98\x80"},
        {"empty text stays text", utf16(RegType::Sz, u""), ""},
        {"REG_DWORD is not text", raw(RegType::Dword, {2, 0, 0, 0}), std::nullopt},
        {"REG_BINARY is not text", raw(RegType::Binary, {'a', 0}), std::nullopt},
        {"missing", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(registry_text(c.value), c.text) << c.what;
}

TEST(RegistryValueRules, NumberNeedsADwordTypeOfExactlyFourBytes) {
    struct Case {
        const char* what;
        std::optional<RegValue> value;
        std::optional<std::uint32_t> number;
    };
    const Case cases[] = {
        {"REG_DWORD little-endian", raw(RegType::Dword, {0xE8, 0x03, 0, 0}), 1000},
        {"REG_DWORD_BIG_ENDIAN", raw(RegType::DwordBigEndian, {0, 0, 0, 2}), 2},
        {"REG_DWORD of 8 bytes", raw(RegType::Dword, {2, 0, 0, 0, 0, 0, 0, 0}), std::nullopt},
        {"REG_DWORD of 3 bytes", raw(RegType::Dword, {2, 0, 0}), std::nullopt},
        {"REG_QWORD", raw(RegType::Qword, {2, 0, 0, 0, 0, 0, 0, 0}), std::nullopt},
        {"text 2", utf16(RegType::Sz, u"2"), std::nullopt},
        {"4-byte REG_BINARY", raw(RegType::Binary, {2, 0, 0, 0}), std::nullopt},
        {"missing", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(registry_u32(c.value), c.number) << c.what;
}

TEST(RegistryValueRules, BasePathLosesTheVerbatimPrefixAndKeepsAShareAsAShare) {
    const std::pair<std::string, std::string> cases[] = {
        {"\\\\?\\C:\\Users\\me\\wsl", "C:\\Users\\me\\wsl"},
        {"C:\\Users\\me\\wsl", "C:\\Users\\me\\wsl"},
        {"\\\\?\\", ""},
        {"\\\\?", "\\\\?"},
        {"\\\\?\\UNC\\server\\share", "\\\\server\\share"},
        {"\\\\?\\UNC\\server\\share\\wsl", "\\\\server\\share\\wsl"},
        {"\\\\server\\share", "\\\\server\\share"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(base_path_from_registry(text).string(), expected) << text;
}

// A simulated Lxss key in the stand-in store of a fresh host.
class LxssTest : public ::testing::Test {
  protected:
    test::FakeHost host;

    RegistryKey lxss() {
        auto key = RegistryKey::create_current_user(lxss_key_path);
        EXPECT_TRUE(key.ok());
        return std::move(key).value();
    }

    RegistryKey add(const std::string& guid, std::optional<std::string> name) {
        auto key = lxss().create_subkey(guid);
        EXPECT_TRUE(key.ok());
        if (name)
            EXPECT_TRUE(key->set_string("DistributionName", *name).ok());
        return std::move(key).value();
    }
};

TEST_F(LxssTest, ReadsEveryFieldOfARecord) {
    auto key = add("{11111111-0000-0000-0000-000000000001}", "dev");
    ASSERT_TRUE(
        key.set_string("BasePath", "\\\\?\\C:\\Users\\me\\AppData\\Roaming\\karv\\dev").ok());
    ASSERT_TRUE(key.set_value("Version", raw(RegType::DwordBigEndian, {0, 0, 0, 1})).ok());
    ASSERT_TRUE(key.set_dword("DefaultUid", 1000).ok());
    ASSERT_TRUE(key.set_dword("Flags", 15).ok());
    ASSERT_TRUE(key.set_string("PackageFamilyName", "").ok());

    DistroRecord expected;
    expected.key = "{11111111-0000-0000-0000-000000000001}";
    expected.name = "dev";
    expected.base_path = "C:\\Users\\me\\AppData\\Roaming\\karv\\dev";
    expected.version = 1;
    expected.default_uid = 1000;
    expected.flags = 15;
    expected.package_family_name = "";
    EXPECT_EQ(list_distro_records(), std::vector<DistroRecord>{expected});
}

TEST_F(LxssTest, UnreadableValuesTakeTheirDefaultsAndNamelessSubkeysAreLeftOut) {
    auto odd = add("{a}", "odd");
    ASSERT_TRUE(odd.set_value("Version", raw(RegType::Dword, {1, 0, 0, 0, 0, 0, 0, 0})).ok());
    ASSERT_TRUE(odd.set_string("DefaultUid", "1000").ok());
    ASSERT_TRUE(odd.set_dword("BasePath", 7).ok());
    ASSERT_TRUE(odd.set_dword("PackageFamilyName", 7).ok());
    add("{b}", "");
    add("{c}", std::nullopt);
    auto numeric = add("{d}", std::nullopt);
    ASSERT_TRUE(numeric.set_dword("DistributionName", 5).ok());

    auto records = list_distro_records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].name, "odd");
    EXPECT_EQ(records[0].version, 2u);
    EXPECT_EQ(records[0].default_uid, 0u);
    EXPECT_EQ(records[0].flags, 0u);
    EXPECT_TRUE(records[0].base_path.empty());
    EXPECT_FALSE(records[0].package_family_name);
    // Subkeys with neither a name nor a folder are nothing at all: no gap, no folder to keep.
    auto reading = read_distro_records();
    EXPECT_EQ(reading.records, records);
    EXPECT_TRUE(reading.nameless.empty());
    EXPECT_EQ(reading.gap, RecordsGap::None);
    EXPECT_EQ(reading.disk_folders().size(), 0u);
}

// A subkey that names no distribution but gives a folder stays out of every lookup by name, yet
// its folder is one where WSL may keep a disk.
TEST_F(LxssTest, NamelessSubkeysWithAFolderAreKeptApartFromTheRecords) {
    ASSERT_TRUE(add("{a}", "dev").set_string("BasePath", "C:\\disks\\dev").ok());
    ASSERT_TRUE(add("{b}", "").set_string("BasePath", "\\\\?\\C:\\disks\\empty-name").ok());
    ASSERT_TRUE(add("{c}", std::nullopt).set_string("BasePath", "C:\\disks\\no-name").ok());
    auto numeric = add("{d}", std::nullopt);
    ASSERT_TRUE(numeric.set_dword("DistributionName", 5).ok());
    ASSERT_TRUE(numeric.set_string("BasePath", "C:\\disks\\number").ok());
    // A folder that reads as none.
    ASSERT_TRUE(add("{e}", std::nullopt).set_string("BasePath", "\\\\?\\").ok());

    auto reading = read_distro_records();
    EXPECT_EQ(reading.gap, RecordsGap::None);
    ASSERT_EQ(reading.records.size(), 1u);
    EXPECT_EQ(reading.records, list_distro_records());
    EXPECT_EQ(reading.nameless, (std::vector<NamelessRecord>{
                                    {"{b}", "C:\\disks\\empty-name"},
                                    {"{c}", "C:\\disks\\no-name"},
                                    {"{d}", "C:\\disks\\number"},
                                }));
    std::vector<std::pair<std::string, std::string>> folders;
    for (const auto& held : reading.disk_folders())
        folders.emplace_back(held.owner, held.folder.string());
    EXPECT_EQ(folders, (std::vector<std::pair<std::string, std::string>>{
                           {"dev", "C:\\disks\\dev"},
                           {"the nameless WSL registry record {b}", "C:\\disks\\empty-name"},
                           {"the nameless WSL registry record {c}", "C:\\disks\\no-name"},
                           {"the nameless WSL registry record {d}", "C:\\disks\\number"},
                       }));
}

// A key the stand-in cannot open, as Windows cannot open one whose security denies reading: a
// values path that is no readable file. The reading names the record it could not read.
TEST_F(LxssTest, ASubkeyWhoseValuesCannotBeReadIsAGapThatNamesIt) {
    add("{a}", "dev");
    add("{b}", "web");
    auto lxss_dir = host.host / "karv-host" / "registry" / "HKCU" / "Software" / "Microsoft" /
                    "Windows" / "CurrentVersion" / "Lxss";
    std::filesystem::remove(lxss_dir / "{b}" / "values.json");
    std::filesystem::create_directories(lxss_dir / "{b}" / "values.json");

    auto opened = lxss().open_subkey("{b}", platform::RegAccess::Read);
    ASSERT_FALSE(opened.ok());
    EXPECT_NE(opened.error().text().find("(os error "), std::string::npos);

    auto reading = read_distro_records();
    EXPECT_EQ(reading.gap, RecordsGap::Record);
    EXPECT_EQ(reading.unread_key, std::optional<std::string>("{b}"));
    EXPECT_EQ(reading.unread_text(), "the WSL registry record {b}");
    ASSERT_EQ(reading.records.size(), 1u);
    EXPECT_EQ(reading.records[0].name, "dev");
}

// VhdFileName names the disk's file in BasePath: a disk registered where it lies keeps its own
// name. A value that is no plain file name leaves the disk unknown, and the reading then has a
// gap that names the record, as for one it could not read.
TEST_F(LxssTest, VhdFileNameNamesTheDiskInItsFolder) {
    namespace fs = std::filesystem;
    const fs::path folder = "C:\\vms";
    const struct {
        std::string label;
        std::optional<RegValue> value;
        std::optional<std::string> file; // the disk's file name, when known
    } cases[] = {
        {"missing", std::nullopt, "ext4.vhdx"},
        {"WSL's own", platform::reg_sz_value("ext4.vhdx"), "ext4.vhdx"},
        {"a disk of its own name", platform::reg_sz_value("dev backup.vhdx"), "dev backup.vhdx"},
        {"beyond ASCII", utf16(RegType::ExpandSz, u"J\u00f8rn \u5c71.vhdx"),
         "J\xC3\xB8rn \xE5\xB1\xB1.vhdx"},
        {"the folder above", platform::reg_sz_value("..\\x.vhdx"), std::nullopt},
        {"the folder above, slash", platform::reg_sz_value("../x.vhdx"), std::nullopt},
        {"a subfolder", platform::reg_sz_value("sub\\x.vhdx"), std::nullopt},
        {"another drive", platform::reg_sz_value("D:x.vhdx"), std::nullopt},
        {"a stream", platform::reg_sz_value("x.vhdx:stream"), std::nullopt},
        {"empty", platform::reg_sz_value(""), std::nullopt},
        {"the folder itself", platform::reg_sz_value("."), std::nullopt},
        {"dot dot", platform::reg_sz_value(".."), std::nullopt},
        {"a NUL inside", utf16(RegType::Sz, std::u16string_view(u"x.vhdx\0..\\y", 11)),
         std::nullopt},
        {"a number", raw(RegType::Dword, {1, 0, 0, 0}), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        for (const auto& name : lxss().subkey_names())
            ASSERT_TRUE(lxss().delete_subkey(name).ok());
        auto named = add("{a}", "dev");
        auto nameless = add("{b}", std::nullopt);
        for (auto* key : {&named, &nameless}) {
            ASSERT_TRUE(key->set_string("BasePath", "\\\\?\\" + folder.string()).ok());
            if (c.value)
                ASSERT_TRUE(key->set_value("VhdFileName", *c.value).ok());
        }

        auto reading = read_distro_records();
        ASSERT_EQ(reading.records.size(), 1u);
        EXPECT_EQ(reading.records[0].vhd_file_name, c.file);
        auto disks = reading.disk_folders();
        ASSERT_EQ(disks.size(), 2u);
        for (const auto& held : disks) {
            EXPECT_EQ(held.folder, folder) << held.owner;
            if (c.file)
                EXPECT_EQ(held.disk, folder / path_from_utf8(*c.file)) << held.owner;
            else
                EXPECT_EQ(held.disk, std::nullopt) << held.owner;
        }
        EXPECT_EQ(reading.records[0].disk_file(), disks[0].disk);
        EXPECT_EQ(reading.gap, c.file ? RecordsGap::None : RecordsGap::Record);
        if (!c.file)
            EXPECT_EQ(reading.unread_text(), "the WSL registry record {a}");
    }
}

TEST_F(LxssTest, FindMatchesTheExactNameAndTakesTheFirstOfTwins) {
    add("{1}", "Ubuntu");
    add("{2}", "twin");
    add("{3}", "twin");

    auto found = find_distro_record("twin");
    ASSERT_TRUE(found.ok());
    EXPECT_EQ(found->key, "{2}");
    // One reading of the key, as the machine list looks its names up, agrees.
    auto snapshot = read_distro_records();
    ASSERT_NE(snapshot.find("twin"), nullptr);
    EXPECT_EQ(*snapshot.find("twin"), *found);

    for (const char* miss : {"ubuntu", "Ubuntu ", "UBUNTU"}) {
        auto result = find_distro_record(miss);
        ASSERT_FALSE(result.ok()) << miss;
        EXPECT_EQ(result.error().kind(), Error::Kind::Registry);
        EXPECT_EQ(result.error().text(), std::string(miss) + ": not in the registry");
        EXPECT_EQ(snapshot.find(miss), nullptr) << miss;
    }
}

TEST_F(LxssTest, DefaultDistributionNeedsAnExactKeyOfANamedRecord) {
    add("{AAAA}", "first");
    add("{bbbb}", "");
    struct Case {
        std::optional<RegValue> value;
        std::optional<std::string> name;
    };
    const Case cases[] = {
        {platform::reg_sz_value("{AAAA}"), "first"},
        {platform::reg_sz_value("{aaaa}"), std::nullopt}, // letter case differs
        {platform::reg_sz_value("{bbbb}"), std::nullopt}, // the nameless subkey
        {platform::reg_sz_value("{cccc}"), std::nullopt}, // no such subkey
        {platform::reg_dword_value(1), std::nullopt},     // not text
        {std::nullopt, std::nullopt},                     // missing
    };
    for (const auto& c : cases) {
        if (c.value)
            ASSERT_TRUE(lxss().set_value("DefaultDistribution", *c.value).ok());
        else
            ASSERT_TRUE(lxss().delete_value("DefaultDistribution").ok());
        EXPECT_EQ(default_distribution_name(), c.name);
        EXPECT_EQ(read_distro_records().default_name(), c.name);
    }
}

TEST_F(LxssTest, WriteDefaultUidStoresALittleEndianDword) {
    auto key = add("{1}", "dev");
    ASSERT_TRUE(key.set_string("DefaultUid", "0").ok());

    ASSERT_TRUE(write_default_uid("dev", 1000).ok());

    EXPECT_EQ(key.query_value("DefaultUid"), raw(RegType::Dword, {0xE8, 0x03, 0, 0}));
    EXPECT_EQ(find_distro_record("dev")->default_uid, 1000u);
}

TEST_F(LxssTest, WriteDefaultUidOfAnUnregisteredNameChangesNothing) {
    auto key = add("{1}", "dev");

    auto result = write_default_uid("Dev", 1000);

    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().text(), "Dev: not in the registry");
    EXPECT_FALSE(key.query_value("DefaultUid"));
}

TEST(Lxss, WithoutTheKeyEverythingReadsAsNothingRegistered) {
    test::FakeHost host;

    auto opened = open_lxss_key();
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error().text(), "cannot open the Lxss registry key — is WSL installed?");
    EXPECT_TRUE(list_distro_records().empty());
    EXPECT_EQ(find_distro_record("dev").error().text(), "dev: not in the registry");
    EXPECT_FALSE(default_distribution_name());
    EXPECT_EQ(write_default_uid("dev", 1000).error().text(), "dev: not in the registry");
}

// The stand-in store behaves as the Windows registry does where the model relies on it.
TEST(RegistryStore, KeepsTypedRawBytesAndComparesNamesWithoutCase) {
    test::FakeHost host;
    {
        auto key = RegistryKey::create_current_user("Software\\Test\\Deep");
        ASSERT_TRUE(key.ok());
        ASSERT_TRUE(key->set_string("Name", "é").ok());
        ASSERT_TRUE(key->set_value("Odd", raw(RegType(42), {1, 2, 3})).ok());
        ASSERT_TRUE(key->create_subkey("{Child}").ok());
    }
    auto key = RegistryKey::open_current_user("SOFTWARE\\test\\deep", platform::RegAccess::Read);
    ASSERT_TRUE(key.ok());
    EXPECT_EQ(key->query_value("NAME"), raw(RegType::Sz, {0xE9, 0, 0, 0}));
    EXPECT_EQ(key->query_value("odd"), raw(RegType(42), {1, 2, 3}));
    EXPECT_EQ(key->subkey_names(), std::vector<std::string>{"{Child}"});
    EXPECT_TRUE(key->open_subkey("{child}", platform::RegAccess::Write).ok());

    ASSERT_TRUE(key->set_dword("name", 1).ok());
    EXPECT_EQ(key->query_value("Name"), platform::reg_dword_value(1));
    ASSERT_TRUE(key->delete_subkey("{CHILD}").ok());
    EXPECT_TRUE(key->subkey_names().empty());

    auto missing = RegistryKey::open_current_user("Software\\Nothing", platform::RegAccess::Read);
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.error().text().find("(os error "), std::string::npos);
}

} // namespace
} // namespace karv
