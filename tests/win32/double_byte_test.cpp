// karv.exe where the system's OEM code page is double-byte (932, Japanese). A batch whose text
// that code page cannot hold is written as UTF-8, which Wine's cmd.exe reads in 932 all the
// same: there the trail byte after "ぁ" swallows the "^" that escapes the next "&", and the rest
// of a name would run as a command of its own, elevated. Such a batch runs nothing.
// A temporary folder whose name 932 misreads is no way in either: the batch names it only after
// its probe has decided.
// These run in a Wine prefix of their own whose programs start in a Japanese locale
// (double_byte_test.sh); in any other prefix they skip.

#include "core/platform/codepage.hpp"
#include "core/platform/environment.hpp"
#include "core/registry/registry.hpp"
#include "core/text/path_text.hpp"
#include "support/fake_host.hpp"
#include "win32_support.hpp"

#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace karv {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

const std::string kNotUtf8 = "error: nothing was run: cmd.exe did not read the batch as UTF-8 "
                             "(code page 65001), and code page 932 cannot hold the text of its "
                             "commands\n";

class WindowsDoubleByte : public ::testing::Test {
  protected:
    test::FakeHost host;
    std::vector<std::string> names;

    void SetUp() override {
        if (platform::oem_code_page() != 932) {
            if (platform::get_env("KARV_DOUBLE_BYTE_PREFIX"))
                FAIL() << "the OEM code page is " << platform::oem_code_page() << ", not 932";
            GTEST_SKIP() << "needs the OEM code page 932 (double_byte_test.sh)";
        }
        // Wine gives every process a full administrator token: the simulated tools are told
        // that their caller is elevated.
        host.set_env("KARV_HOST_ELEVATED", "1");
    }
    void TearDown() override {
        for (const auto& name : names)
            host.run_tool("wsl.exe", {"--unregister", name});
    }

    fs::path add_running(const std::string& name) {
        host.run_tool("wsl.exe", {"--unregister", name}); // left by a run that stopped half way
        names.push_back(name);
        auto folder = host.import_distribution(name, false);
        host.set_running(name);
        return folder;
    }
};

TEST_F(WindowsDoubleByte, UsbAttachForANameCmdWouldSplitRunsNothing) {
    const std::string name = "\xF0\x9F\x98\x80\xE3\x81\x81&pwned";
    add_running(name);
    test::write_file(host.state / "usbipd.json",
                     R"({"devices": [{"busid": "1-4", "vid_pid": "1a86:7523",
                         "description": "USB Serial Converter", "guid": null, "client": null}]})");

    auto attach = host.run_karv({"usb", "attach", "--distribution", name, "1-4"});
    EXPECT_EQ(attach.exit_code, 1);
    EXPECT_EQ(attach.stderr_text, kNotUtf8);
    EXPECT_TRUE(host.calls_of("pwned.exe").empty());
    for (const auto& call : host.calls_of("usbipd.exe"))
        EXPECT_TRUE(call.at(1) != "bind" && call.at(1) != "attach") << call.at(1);
}

TEST_F(WindowsDoubleByte, MoveIntoAFolderCmdWouldSplitRunsNothing) {
    const std::string name = "dev-\xE3\x81\x81";
    auto folder = add_running(name);
    auto target = host.root / path_from_utf8("Jos\xC3\xA9 \xE3\x81\x81&pwned x");

    auto move = host.run_karv({"move", name, path_text(target)});
    EXPECT_EQ(move.exit_code, 1);
    EXPECT_EQ(move.stderr_text, kNotUtf8);
    EXPECT_TRUE(host.calls_of("pwned.exe").empty());
    auto record = find_distro_record(name);
    ASSERT_TRUE(record.ok()) << record.error().text();
    EXPECT_EQ(path_text(record->base_path), path_text(folder));
    EXPECT_TRUE(fs::is_regular_file(folder / "ext4.vhdx"));
}

// Read in 932, the trail byte of "予" swallows the first "%" of the "%%" that stands for the
// folder's "%": %KARVX% would be expanded in the line that names the folder, and what it holds
// would run elevated. Whatever it holds, nothing runs and the reason is the code page.
TEST_F(WindowsDoubleByte, ATemporaryFolderCmdWouldMisreadRunsNothing) {
    const std::string name = "dev-\xE3\x81\x82";
    auto folder = add_running(name);
    test::write_file(folder / "ext4.vhdx", std::string(8192, 'x'));
    auto temp = host.root / path_from_utf8("\xE5\xB1\xB1\xE7\x94\xB0") /
                path_from_utf8("T \xC3\xA9\xE4\xBA\x88%KARVX%");
    fs::create_directories(temp);
    host.set_env("TMP", path_text(temp));
    host.set_env("TEMP", path_text(temp));
    auto karv = [](const std::vector<std::string>& args) { return win32_test::karv_exe(args); };

    for (const std::string value : {"x", "x\"&pwned&\""}) {
        SCOPED_TRACE(value);
        host.set_env("KARVX", value);
        auto add = karv({"forward", "add", name, "8080"});
        EXPECT_EQ(add.exit_code, 1);
        EXPECT_EQ(add.stderr_text, kNotUtf8);
        EXPECT_TRUE(host.calls_of("pwned.exe").empty());
        for (const auto& call : host.calls_of("netsh.exe"))
            EXPECT_THAT(call, Not(Contains("add")));
        EXPECT_TRUE(fs::is_empty(temp));
    }

    // compact, with the hostile value still set, makes a folder of its own there for diskpart's
    // script.
    auto compact = karv({"compact", name});
    EXPECT_EQ(compact.exit_code, 1);
    EXPECT_THAT(compact.stderr_text, HasSubstr(kNotUtf8.substr(std::string("error: ").size())));
    EXPECT_TRUE(host.calls_of("pwned.exe").empty());
    EXPECT_TRUE(host.calls_of("diskpart.exe").empty());
    EXPECT_TRUE(fs::is_empty(temp));
}

} // namespace
} // namespace karv
