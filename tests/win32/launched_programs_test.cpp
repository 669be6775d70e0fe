// What karv.exe starts comes from where its program lookup finds it, and runs as written, under
// Wine with Wine's own cmd.exe:
// - started from a folder that holds programs named as the tools it runs (a downloads folder,
//   a project checked out from anywhere), none of them runs, however the tool is started:
//   directly, through cmd.exe (the terminal's wsl.exe, VS Code's code.cmd), or in an elevated
//   batch (netsh, diskpart, usbipd, and the elevated cmd.exe itself). Each planted program is a
//   copy of the simulated host that only records that it ran;
// - a user's variable named ERRORLEVEL, which cmd reads in place of the last exit code, neither
//   hides a failure of an elevated batch nor runs what it holds.

#include "core/text/path_text.hpp"
#include "support/fake_host.hpp"
#include "win32_support.hpp"

#include <chrono>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <thread>

namespace karv {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

class WindowsLaunchedPrograms : public ::testing::Test {
  protected:
    test::FakeHost host;
    const fs::path planted = host.root / "downloads";
    const fs::path runs = planted / "planted-runs.log";
    const std::string dev = win32_test::unique_name("dev-");
    fs::path started_in;

    void SetUp() override {
        fs::create_directories(planted);
        for (const char* tool : {"netsh.exe", "diskpart.exe", "wsl.exe", "code.exe", "cmd.exe",
                                 "powershell.exe", "usbipd.exe"})
            fs::copy_file(path_from_utf8(KARV_FAKEHOST_EXE), planted / path_from_utf8(tool));
        test::write_file(planted / "code.cmd",
                         "@echo off\r\necho code.cmd %*>>\"%~dp0planted-runs.log\"\r\n");
        test::write_file(runs, "");
        // Wine gives every process a full administrator token: the simulated tools are told
        // that their caller is elevated.
        host.set_env("KARV_HOST_ELEVATED", "1");
        host.run_tool("wsl.exe", {"--unregister", dev}); // left by a run that stopped half way
        auto folder = host.import_distribution(dev, false);
        host.set_running(dev);
        test::write_file(folder / "ext4.vhdx", std::string(8192, 'x'));
        started_in = fs::current_path();
    }
    void TearDown() override {
        fs::current_path(started_in);
        host.run_tool("wsl.exe", {"--unregister", dev});
    }

    // karv.exe beside the simulated tools (before Wine's own netsh.exe), started from the
    // folder of planted programs.
    RunOutput karv_from_planted(const std::vector<std::string>& args) const {
        fs::current_path(planted);
        auto out = win32_test::karv_beside_fakes(args);
        fs::current_path(started_in);
        return out;
    }
    std::string planted_runs() const { return test::read_file(runs); }
    fs::path fake_tool(const std::string& name) const {
        return path_from_utf8(KARV_FAKEBIN_DIR) / path_from_utf8(name);
    }
};

TEST_F(WindowsLaunchedPrograms, ElevatedBatchesRunNoProgramOfTheCurrentFolder) {
    auto add = karv_from_planted({"forward", "add", dev, "8080"});
    EXPECT_EQ(add.exit_code, 0) << add.stderr_text;
    EXPECT_THAT(host.calls_of("netsh.exe"),
                Contains(ElementsAre("netsh.exe", "interface", "portproxy", "add", "v4tov4",
                                     "listenaddress=0.0.0.0", "listenport=8080", HasSubstr("="),
                                     "connectport=8080")));

    host.set_switch("compacted-size", "1024");
    auto compact = karv_from_planted({"compact", dev});
    EXPECT_EQ(compact.exit_code, 0) << compact.stderr_text;
    EXPECT_EQ(host.calls_of("diskpart.exe").size(), 1u);
    host.set_running(dev); // compact shut WSL down

    test::write_file(host.state / "usbipd.json",
                     R"({"devices": [{"busid": "1-4", "vid_pid": "1a86:7523",
                         "description": "USB Serial Converter", "guid": null, "client": null}]})");
    auto attach = karv_from_planted({"usb", "attach", "--distribution", dev, "1-4"});
    EXPECT_EQ(attach.exit_code, 0) << attach.stderr_text;
    EXPECT_THAT(host.calls_of("usbipd.exe"),
                Contains(ElementsAre("usbipd.exe", "bind", "--busid", "1-4")));

    EXPECT_EQ(planted_runs(), "");
}

TEST_F(WindowsLaunchedPrograms, TerminalAndCodeRunNoProgramOfTheCurrentFolder) {
    // Windows Terminal gets wsl.exe by the path the lookup found (karv.exe's own folder here).
    auto terminal = karv_from_planted({"terminal", dev});
    EXPECT_EQ(terminal.exit_code, 0) << terminal.stderr_text;
    auto tab = win32_test::first_call_of(host, "wt.exe");
    ASSERT_GE(tab.size(), 6u);
    std::error_code ec;
    EXPECT_TRUE(fs::equivalent(path_from_utf8(tab[4]), fake_tool("wsl.exe"), ec)) << tab[4];

    // Without it, cmd.exe's `start` runs wsl.exe in a console of its own.
    host.without_wt();
    auto console = karv_from_planted({"terminal", dev});
    EXPECT_EQ(console.exit_code, 0) << console.stderr_text;
    bool shell_started = false;
    for (int i = 0; i < 500 && !shell_started; ++i) {
        for (const auto& call : host.calls_of("wsl.exe"))
            shell_started = shell_started || (call.size() > 2 && call[1] == "-d");
        if (!shell_started)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(shell_started);

    auto code = karv_from_planted({"code", dev});
    EXPECT_EQ(code.exit_code, 0) << code.stderr_text;
    EXPECT_THAT(win32_test::first_call_of(host, "code.exe"),
                ElementsAre("code.exe", "--remote", "wsl+" + dev, "~"));

    // Programs started directly: wsl.exe for the list, netsh for the forwards.
    EXPECT_EQ(karv_from_planted({"list"}).exit_code, 0);
    EXPECT_EQ(karv_from_planted({"forward", "list"}).exit_code, 0);

    EXPECT_EQ(planted_runs(), "");
}

// "setx ERRORLEVEL ..." puts the variable into every process the user starts, the elevated
// cmd.exe too. A failing netsh still fails the add, which keeps nothing it made; a value that
// holds commands runs none of them.
TEST_F(WindowsLaunchedPrograms, AUserVariableNamedErrorlevelDecidesNothing) {
    const fs::path settings = host.data_dir() / "settings.json";
    test::write_file(host.state / "netsh.json", R"({"portproxy": [], "firewall": []})");
    for (const std::string value : {"0", "1 neq 0 pwned&rem"}) {
        SCOPED_TRACE(value);
        host.set_env("ERRORLEVEL", value);
        host.set_switch("netsh-add-fails");
        auto failed = win32_test::karv_beside_fakes({"forward", "add", dev, "8081"});
        EXPECT_EQ(failed.exit_code, 1);
        EXPECT_EQ(failed.stderr_text, "error: could not add the forwarding rule \xE2\x80\x94 The "
                                      "parameter is incorrect.\n");
        auto netsh = nlohmann::json::parse(test::read_file(host.state / "netsh.json"));
        EXPECT_TRUE(netsh["portproxy"].empty());
        EXPECT_TRUE(netsh["firewall"].empty());
        EXPECT_THAT(test::read_file(settings), Not(HasSubstr("8081")));

        host.clear_switch("netsh-add-fails");
        auto added = win32_test::karv_beside_fakes({"forward", "add", dev, "8081"});
        EXPECT_EQ(added.exit_code, 0) << added.stderr_text;
        EXPECT_THAT(test::read_file(settings), HasSubstr("8081"));
        EXPECT_EQ(win32_test::karv_beside_fakes({"forward", "remove", "8081"}).exit_code, 0);
    }
    EXPECT_TRUE(host.calls_of("pwned.exe").empty());
}

} // namespace
} // namespace karv
