// The karv executable runs only the programs the user installed, never one that lies beside it
// or in a folder that a relative PATH entry names:
// - a copy of karv saved in a downloads folder, where a browser saves every other download too,
//   next to programs named as the tools it starts, runs none of them, run from that folder or
//   another, elevated or not;
// - with ".", "./" or "bin" on PATH, the programs of the current folder do not run.
// Each planted program is a copy of the simulated host that only records that it ran.

#include "core/host_capture.hpp"
#include "core/text/path_text.hpp"
#include "support/fake_host.hpp"

#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace karv {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Every program karv starts, under the name it starts it by.
const char* const kToolNames[] = {"netsh.exe", "diskpart.exe",   "usbipd.exe",  "cmd.exe",
                                  "chcp.com",  "schtasks.exe",   "wsl.exe",     "wt.exe",
                                  "uac.exe",   "powershell.exe", "explorer.exe"};

class PlantedPrograms : public ::testing::Test {
  protected:
    test::FakeHost host;
    const fs::path downloads = host.root / path_from_utf8("Jos\u00e9 M\u00fcller") / "Downloads";
    const fs::path elsewhere = host.root / "elsewhere";
    const fs::path karv_copy = downloads / "karv";
    fs::path started_in = fs::current_path();

    void SetUp() override {
        for (const auto& folder : {downloads, downloads / "bin"}) {
            fs::create_directories(folder);
            for (const char* tool : kToolNames)
                fs::copy_file(KARV_FAKEHOST_EXE, folder / tool);
            test::write_file(folder / "code.cmd",
                             "@echo off\r\necho code.cmd %*>>\"%~dp0planted-runs.log\"\r\n");
            test::write_file(folder / "planted-runs.log", "");
        }
        fs::create_directories(elsewhere);
        fs::copy_file(KARV_EXE, karv_copy);
        auto folder = host.import_distribution("dev", false);
        host.set_running("dev");
        test::write_file(folder / "ext4.vhdx", std::string(8192, 'x'));
        // A temporary folder beyond the OEM code page: compaction's batch, which names a script
        // there, is UTF-8 and switches the code page with chcp.com first.
        auto temp = host.root / path_from_utf8("\u4e00\u6642");
        fs::create_directories(temp);
        for (const char* name : {"TMP", "TEMP", "TMPDIR"})
            host.set_env(name, temp.string());
    }
    void TearDown() override { fs::current_path(started_in); }

    std::string planted_runs() const {
        return test::read_file(downloads / "planted-runs.log") +
               test::read_file(downloads / "bin" / "planted-runs.log");
    }
};

TEST_F(PlantedPrograms, KarvSavedBesideThemRunsNoneOfThem) {
    const std::string karv = path_text(karv_copy);
    for (const auto& folder : {downloads, elsewhere}) {
        SCOPED_TRACE(folder.string());
        fs::remove(host.state / "calls.log");
        test::write_file(host.state / "usbipd.json",
                         R"({"devices": [{"busid": "1-4", "vid_pid": "1a86:7523",
                             "description": "Serial", "guid": null, "client": null}]})");
        // Elevated: the batches run cmd.exe, chcp.com, netsh, diskpart and usbipd.
        auto add = test::run_from(folder, karv, {"forward", "add", "dev", "8080"});
        EXPECT_EQ(add.exit_code, 0) << add.stderr_text;
        EXPECT_THAT(host.calls_of("netsh.exe"),
                    Contains(ElementsAre("netsh.exe", "interface", "portproxy", "add", "v4tov4",
                                         "listenaddress=0.0.0.0", "listenport=8080", HasSubstr("="),
                                         "connectport=8080")));
        EXPECT_EQ(test::run_from(folder, karv, {"forward", "remove", "8080"}).exit_code, 0);
        auto attach = test::run_from(folder, karv, {"usb", "attach", "-d", "dev", "1-4"});
        EXPECT_EQ(attach.exit_code, 0) << attach.stderr_text;
        EXPECT_THAT(host.calls_of("usbipd.exe"),
                    Contains(ElementsAre("usbipd.exe", "bind", "--busid", "1-4")));
        host.set_switch("compacted-size", "1024");
        auto compact = test::run_from(folder, karv, {"compact", "dev"});
        EXPECT_EQ(compact.exit_code, 0) << compact.stderr_text;
        EXPECT_EQ(host.calls_of("diskpart.exe").size(), 1u);
        host.set_running("dev"); // compaction shut WSL down
        auto task = test::run_from(folder, karv, {"task", "list"});
        EXPECT_EQ(task.exit_code, 0) << task.stderr_text;
        EXPECT_FALSE(host.calls_of("schtasks.exe").empty());
        // Not elevated: wsl.exe, and through cmd.exe Windows Terminal and VS Code's launcher.
        EXPECT_EQ(test::run_from(folder, karv, {"list"}).exit_code, 0);
        EXPECT_EQ(test::run_from(folder, karv, {"terminal", "dev"}).exit_code, 0);
        EXPECT_EQ(test::wait_for_calls(host, "wt.exe").size(), 1u);
        EXPECT_EQ(test::run_from(folder, karv, {"code", "dev"}).exit_code, 0);
        EXPECT_EQ(test::wait_for_calls(host, "code.exe").size(), 1u);
        EXPECT_EQ(test::run_from(folder, karv, {"open", "dev"}).exit_code, 0);
        EXPECT_EQ(test::wait_for_calls(host, "explorer.exe").size(), 1u);
        EXPECT_FALSE(host.calls_of("uac.exe").empty());
        EXPECT_EQ(planted_runs(), "");
    }
}

TEST_F(PlantedPrograms, RelativePathEntriesNameNoFolder) {
    for (const std::string entries : {".", "./", "bin", "\"bin\""}) {
        SCOPED_TRACE(entries);
        host.set_env("PATH", entries + ":" + std::string(KARV_FAKEBIN_DIR) + ":" +
                                 std::string(KARV_FAKEBIN_WT_DIR));
        fs::remove(host.state / "calls.log");
        auto list = test::run_from(downloads, KARV_EXE, {"list"});
        EXPECT_EQ(list.exit_code, 0) << list.stderr_text;
        EXPECT_FALSE(host.calls_of("wsl.exe").empty());
        auto usb = test::run_from(downloads, KARV_EXE, {"usb", "list"});
        EXPECT_EQ(usb.exit_code, 0) << usb.stderr_text;
        EXPECT_FALSE(host.calls_of("usbipd.exe").empty());
        EXPECT_EQ(test::run_from(downloads, KARV_EXE, {"terminal", "dev"}).exit_code, 0);
        EXPECT_EQ(test::wait_for_calls(host, "wt.exe").size(), 1u);
        EXPECT_EQ(test::run_from(downloads, KARV_EXE, {"code", "dev"}).exit_code, 0);
        EXPECT_EQ(test::wait_for_calls(host, "code.exe").size(), 1u);
        EXPECT_EQ(planted_runs(), "");
    }
}

// A PATH that holds every program karv starts but chcp.com, with "." before it and a planted
// chcp.com in the current folder: the command fails naming the program before anything is
// elevated, and the planted one does not run.
TEST_F(PlantedPrograms, AMissingChcpFailsBeforeAnythingIsElevated) {
    const auto bin = host.root / "bin-without-chcp";
    fs::create_directories(bin);
    for (const std::string tool : kToolNames)
        if (tool != "chcp.com")
            fs::create_symlink(KARV_FAKEHOST_EXE, bin / tool);
    host.set_env("PATH", ".:" + bin.string());
    auto add = test::run_from(downloads, KARV_EXE, {"forward", "add", "dev", "8080"});
    EXPECT_EQ(add.exit_code, 1);
    EXPECT_EQ(add.stderr_text, "error: chcp.com not found\n");
    EXPECT_TRUE(host.calls_of("uac.exe").empty());
    EXPECT_TRUE(host.calls_of("cmd.exe").empty());
    EXPECT_EQ(planted_runs(), "");
}

} // namespace
} // namespace karv
