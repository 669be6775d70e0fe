// karv.exe where the system's OEM code page is double-byte (932, Japanese). A batch whose text
// that code page cannot hold is written as UTF-8, which Wine's cmd.exe reads in 932 all the
// same: there the trail byte after "ぁ" swallows the "^" that escapes the next "&", and the rest
// of a name would run as a command of its own, elevated. Such a batch runs nothing.
// These run in a Wine prefix of their own whose programs start in a Japanese locale
// (double_byte_test.sh); in any other prefix they skip.

#include "core/platform/codepage.hpp"
#include "core/platform/environment.hpp"
#include "core/registry/registry.hpp"
#include "core/text/path_text.hpp"
#include "support/fake_host.hpp"

#include <filesystem>
#include <gtest/gtest.h>

namespace karv {
namespace {

namespace fs = std::filesystem;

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

} // namespace
} // namespace karv
