// The registry backend against a real registry (Wine's under CI): typed values round trip as
// their raw bytes, subkeys enumerate and delete, and the system's errors come through. Then
// WSL's records read from the real Lxss key.

#include "core/platform/registry.hpp"
#include "core/registry/registry.hpp"
#include "core/text/path_text.hpp"
#include "registered_names.hpp"
#include "win32_support.hpp"

#include <algorithm>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace karv {
namespace {

using platform::RegAccess;
using platform::RegistryKey;
using platform::RegValue;

std::vector<std::uint8_t> bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

bool ends_with(const std::string& text, std::string_view tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// A key of its own under HKCU\Software\karv-tests, removed with everything below it.
class ScratchKey {
  public:
    ScratchKey() : name_(win32_test::unique_name("k")) {
        auto key = RegistryKey::create_current_user(path());
        EXPECT_TRUE(key.ok()) << key.error().text();
        if (key.ok())
            key_.emplace(std::move(*key));
    }
    ~ScratchKey() {
        auto parent = RegistryKey::open_current_user("Software\\karv-tests", RegAccess::Write);
        if (parent.ok()) {
            EXPECT_TRUE(parent->delete_subkey(name_).ok());
        }
    }
    std::string path() const { return "Software\\karv-tests\\" + name_; }
    const RegistryKey& key() const { return *key_; }

  private:
    std::string name_;
    std::optional<RegistryKey> key_;
};

TEST(Win32Registry, TypedValuesRoundTripAsRawBytes) {
    ScratchKey scratch;
    const RegistryKey& key = scratch.key();
    const std::pair<std::string, RegValue> values[] = {
        {"Text", platform::reg_sz_value("dev \xC3\xBC \xF0\x9D\x84\x9E")},
        {"Number", platform::reg_dword_value(0xDEADBEEF)},
        {"Expand", {2, bytes(std::string("%\0x\0%\0\0\0", 8))}},
        {"Multi", {7, bytes(std::string("a\0\0\0b\0\0\0\0\0", 10))}},
        {"Binary", {3, {0x00, 0x01, 0xFE, 0xFF}}},
        {"BigEndian", {5, {0x00, 0x00, 0x03, 0xE8}}},
        {"Quad", {11, {1, 2, 3, 4, 5, 6, 7, 8}}},
        {"Empty", {3, {}}},
        {"Unknown type", {0x2A, {9, 9}}},
        {"Name \xC3\xA9", platform::reg_sz_value("")},
    };
    for (const auto& [name, value] : values)
        ASSERT_TRUE(key.set_value(name, value).ok()) << name;
    for (const auto& [name, value] : values)
        EXPECT_EQ(key.query_value(name), value) << name;

    // Reopened, for reading only, the same bytes come back.
    auto reader = RegistryKey::open_current_user(scratch.path(), RegAccess::Read);
    ASSERT_TRUE(reader.ok()) << reader.error().text();
    EXPECT_EQ(reader->query_value("Number"), platform::reg_dword_value(0xDEADBEEF));

    EXPECT_EQ(key.query_value("Missing"), std::nullopt);
    EXPECT_TRUE(key.delete_value("Number").ok());
    EXPECT_EQ(key.query_value("Number"), std::nullopt);
    EXPECT_TRUE(key.delete_value("Number").ok()) << "a missing value counts as removed";
}

TEST(Win32Registry, SubkeysEnumerateAndDeleteWithEverythingBelow) {
    ScratchKey scratch;
    const RegistryKey& key = scratch.key();
    for (const char* name : {"{0b1c}", "caf\xC3\xA9", "nested"})
        ASSERT_TRUE(key.create_subkey(name).ok()) << name;
    auto nested = key.open_subkey("nested", RegAccess::Write);
    ASSERT_TRUE(nested.ok());
    ASSERT_TRUE(nested->create_subkey("deeper").ok());
    ASSERT_TRUE(nested->set_dword("Value", 1).ok());

    auto names = key.subkey_names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"caf\xC3\xA9", "nested", "{0b1c}"}));

    EXPECT_TRUE(key.delete_subkey("nested").ok());
    EXPECT_FALSE(key.open_subkey("nested", RegAccess::Read).ok());
    EXPECT_TRUE(key.delete_subkey("nested").ok()) << "a missing subkey counts as removed";
    EXPECT_EQ(key.subkey_names().size(), 2u);
}

TEST(Win32Registry, SystemErrorsComeThrough) {
    ScratchKey scratch;
    auto missing = RegistryKey::open_current_user(scratch.path() + "\\missing", RegAccess::Read);
    ASSERT_FALSE(missing.ok());
    EXPECT_TRUE(ends_with(missing.error().text(), "(os error 2)")) << missing.error().text();

    auto reader = RegistryKey::open_current_user(scratch.path(), RegAccess::Read);
    ASSERT_TRUE(reader.ok());
    auto written = reader->set_dword("Value", 1);
    ASSERT_FALSE(written.ok()) << "a key opened for reading must not take writes";
    EXPECT_TRUE(ends_with(written.error().text(), "(os error 5)")) << written.error().text();
}

// WSL's records as the model reads them from the real Lxss key. Each record gets a name and a
// key no one else uses, and both are removed afterwards.
TEST(Win32Registry, LxssRecordsReadFromTheRealKey) {
    auto lxss = RegistryKey::create_current_user(lxss_key_path);
    ASSERT_TRUE(lxss.ok()) << lxss.error().text();
    // Built piece by piece: g++ 12 warns falsely (-Wrestrict) on "{" + std::string&&.
    std::string guid = "{";
    guid += win32_test::unique_name("karv-test-");
    guid += "}";
    const std::string name = win32_test::unique_name("w32-");
    struct Cleanup {
        const RegistryKey& lxss;
        std::string guid;
        ~Cleanup() { EXPECT_TRUE(lxss.delete_subkey(guid).ok()); }
    } cleanup{*lxss, guid};

    auto record_key = lxss->create_subkey(guid);
    ASSERT_TRUE(record_key.ok());
    ASSERT_TRUE(record_key->set_string("DistributionName", name).ok());
    ASSERT_TRUE(
        record_key->set_string("BasePath", "\\\\?\\C:\\Users\\u\\AppData\\karv\\" + name).ok());
    ASSERT_TRUE(record_key->set_dword("Flags", 15).ok());
    ASSERT_TRUE(record_key->set_string("PackageFamilyName", "Vendor.Ubuntu_x").ok());

    auto record = find_distro_record(name);
    ASSERT_TRUE(record.ok()) << record.error().text();
    EXPECT_EQ(record->key, guid);
    EXPECT_EQ(path_text(record->base_path), "C:\\Users\\u\\AppData\\karv\\" + name);
    EXPECT_EQ(record->version, 2u) << "a missing Version reads as 2";
    EXPECT_EQ(record->default_uid, 0u);
    EXPECT_EQ(record->flags, 15u);
    EXPECT_EQ(record->package_family_name, std::optional<std::string>("Vendor.Ubuntu_x"));

    ASSERT_TRUE(write_default_uid(name, 1000).ok());
    EXPECT_EQ(record_key->query_value("DefaultUid"), platform::reg_dword_value(1000));

    auto other = find_distro_record(name + "-other");
    ASSERT_FALSE(other.ok());
    EXPECT_EQ(other.error().text(), name + "-other: not in the registry");
}

// A subkey of the real Lxss key that names no distribution but gives a folder: WSL may keep a
// disk there, so karv.exe exports over no disk in it, and the delete of the machine whose data
// folder holds it keeps that folder.
// The subkey's folder is this test's own, so the other tests that read the shared key meanwhile
// are not touched by it.
class Win32NamelessRecord : public win32_test::RegisteredNames {};

TEST_F(Win32NamelessRecord, ExportAndDeleteLeaveTheDiskThatANamelessRecordGives) {
    const std::string web = win32_test::unique_name("web-");
    auto folder = host.data_dir() / path_from_utf8(web);
    add(web, folder);
    test::write_file(folder / "sub" / "ext4.vhdx", "its data");

    auto lxss = RegistryKey::create_current_user(lxss_key_path);
    ASSERT_TRUE(lxss.ok()) << lxss.error().text();
    std::string guid = "{";
    guid += win32_test::unique_name("karv-nameless-");
    guid += "}";
    struct Cleanup {
        const RegistryKey& lxss;
        std::string guid;
        ~Cleanup() { EXPECT_TRUE(lxss.delete_subkey(guid).ok()); }
    } cleanup{*lxss, guid};
    auto nameless = lxss->create_subkey(guid);
    ASSERT_TRUE(nameless.ok());
    ASSERT_TRUE(nameless->set_string("BasePath", "\\\\?\\" + path_text(folder / "sub")).ok());
    ASSERT_TRUE(nameless->set_dword("Version", 2).ok());

    auto disk = path_text(folder / "sub" / "ext4.vhdx");
    auto exported = host.run_karv({"export", web, disk, "--vhd"});
    EXPECT_EQ(exported.exit_code, 1);
    EXPECT_EQ(exported.stderr_text, "error: " + web + ": " + disk +
                                        " is the disk of the nameless WSL registry record " + guid +
                                        " \xE2\x80\x94 choose another file\n");

    auto deleted = host.run_karv({"delete", web});
    EXPECT_EQ(deleted.exit_code, 0) << deleted.stderr_text;
    EXPECT_THAT(deleted.stdout_text,
                ::testing::HasSubstr(web + ": kept " + path_text(folder) +
                                     " \xE2\x80\x94 it holds the disk of the nameless WSL "
                                     "registry record " +
                                     guid + "\n"));
    EXPECT_EQ(test::read_file(folder / "sub" / "ext4.vhdx"), "its data");
}

// A record whose VhdFileName names a file in another folder ("..\\x.vhdx"): karv.exe cannot tell
// which file is that machine's disk, so an export writes over no existing file and names the
// record. The Lxss key is shared: this test runs alone (tests/win32/CMakeLists.txt), since every
// other test's export and delete would meet the record too.
class Win32LxssAlone : public win32_test::RegisteredNames {};

TEST_F(Win32LxssAlone, AVhdFileNameThatIsAFolderKeepsEveryExistingFile) {
    const std::string dev = win32_test::unique_name("dev-");
    const std::string box = win32_test::unique_name("box-");
    add(dev);
    auto box_folder = add(box);
    test::write_file(box_folder / "ext4.vhdx", "box's data");
    auto record = find_distro_record(box);
    ASSERT_TRUE(record.ok()) << record.error().text();
    auto lxss = RegistryKey::create_current_user(lxss_key_path);
    ASSERT_TRUE(lxss.ok()) << lxss.error().text();
    auto key = lxss->open_subkey(record->key, RegAccess::Write);
    ASSERT_TRUE(key.ok()) << key.error().text();
    ASSERT_TRUE(key->set_string("VhdFileName", "..\\x.vhdx").ok());
    struct Cleanup {
        const RegistryKey& key;
        ~Cleanup() { EXPECT_TRUE(key.delete_value("VhdFileName").ok()); }
    } cleanup{*key};

    auto older = host.root / "older.vhdx";
    test::write_file(older, "an older backup");
    auto named = box_folder.parent_path() / "x.vhdx"; // the file the value leads to
    test::write_file(named, "a file");
    for (const auto& file : {box_folder / "ext4.vhdx", named, older}) {
        auto run = host.run_karv({"export", dev, path_text(file), "--vhd"});
        EXPECT_EQ(run.exit_code, 1) << path_text(file);
        EXPECT_EQ(run.stderr_text, "error: " + dev + ": " + path_text(file) +
                                       " already exists, and the WSL registry record " +
                                       record->key +
                                       " could not be read to see whether it is a machine's "
                                       "disk \xE2\x80\x94 choose another file\n");
    }
    EXPECT_EQ(test::read_file(box_folder / "ext4.vhdx"), "box's data");
    EXPECT_EQ(test::read_file(older), "an older backup");
    auto fresh = host.root / "new.vhdx";
    auto written = host.run_karv({"export", dev, path_text(fresh), "--vhd"});
    EXPECT_EQ(written.exit_code, 0) << written.stderr_text;
    EXPECT_TRUE(std::filesystem::is_regular_file(fresh));
    EXPECT_EQ(test::read_file(named), "a file");
}

} // namespace
} // namespace karv
