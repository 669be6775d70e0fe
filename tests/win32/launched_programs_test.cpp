// What karv.exe starts comes from where its makers install it, and runs as written, under Wine
// with Wine's own cmd.exe:
// - Windows' own programs only from the system folder (the Windows folder for explorer.exe),
//   where scripts/wine.sh puts the simulated ones; usbipd.exe, wt.exe and code.cmd only from
//   PATH's absolute folders;
// - karv.exe saved in a downloads folder next to programs named as the tools it runs (a browser
//   saves every download there without asking) runs none of them, run from that folder or from
//   another, however the tool is started: directly, through cmd.exe (the terminal's wsl.exe,
//   VS Code's code.cmd), or in an elevated batch (netsh, diskpart, usbipd, and the elevated
//   cmd.exe itself); nor does a PATH entry that names no whole path (".", ".\", "bin", "\bin",
//   "C:bin") bring in the programs of the current folder or of its drive's root. Each planted
//   program is a copy of the simulated host that only records that it ran;
// - with no code.cmd anywhere, `code` says so and starts nothing;
// - a user's variable named ERRORLEVEL, which cmd reads in place of the last exit code, neither
//   hides a failure of an elevated batch nor runs what it holds.

#include "core/platform/program_lookup.hpp"
#include "core/text/path_text.hpp"
#include "support/fake_host.hpp"
#include "win32_support.hpp"

#include <algorithm>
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
    const fs::path downloads =
        host.root / path_from_utf8("Jos\u00e9 M\u00fcller") / path_from_utf8("Downloads");
    const fs::path elsewhere = host.root / "elsewhere";
    const fs::path saved_karv = downloads / "karv.exe";
    const std::string dev = win32_test::unique_name("dev-");
    fs::path started_in;

    // Programs named as the tools karv runs, planted in `folder`, each recording in
    // planted-runs.log beside it that it ran.
    static void plant(const fs::path& folder) {
        fs::create_directories(folder);
        for (const char* tool :
             {"netsh.exe", "diskpart.exe", "usbipd.exe", "cmd.exe", "schtasks.exe",
              "powershell.exe", "wsl.exe", "wt.exe", "chcp.com", "explorer.exe", "code.exe"})
            fs::copy_file(path_from_utf8(KARV_FAKEHOST_EXE), folder / path_from_utf8(tool),
                          fs::copy_options::overwrite_existing);
        test::write_file(folder / "code.cmd",
                         "@echo off\r\necho code.cmd %*>>\"%~dp0planted-runs.log\"\r\n");
        test::write_file(folder / "planted-runs.log", "");
    }

    void SetUp() override {
        plant(downloads);
        plant(downloads / "bin");
        fs::create_directories(elsewhere);
        fs::copy_file(path_from_utf8(KARV_EXE), saved_karv);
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

    std::string planted_runs() const {
        return test::read_file(downloads / "planted-runs.log") +
               test::read_file(downloads / "bin" / "planted-runs.log");
    }
    // A detached start's call of `tool`, waited for up to ten seconds: true once one that
    // `matches` came.
    template <class Match> bool came(const std::string& tool, Match matches) const {
        for (int i = 0; i < 500; ++i) {
            for (const auto& call : host.calls_of(tool))
                if (matches(call))
                    return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // A call of `tool` with `first` as its first argument.
    bool started(const std::string& tool, const std::string& first) const {
        return came(tool, [&](const auto& call) { return call.size() > 1 && call[1] == first; });
    }
    // A call with exactly these words, the tool's name first.
    bool called(const std::vector<std::string>& words) const {
        return came(words.front(), [&](const auto& call) { return call == words; });
    }
};

TEST_F(WindowsLaunchedPrograms, KarvSavedInDownloadsRunsNoneOfThePlantedPrograms) {
    const std::string saved = path_text(saved_karv);
    for (const auto& folder : {downloads, elsewhere}) {
        SCOPED_TRACE(path_text(folder));
        fs::remove(host.state / "calls.log");
        host.set_running(dev);
        // Elevated batches: cmd.exe itself, netsh, diskpart, usbipd.
        auto add = test::run_from(folder, saved, {"forward", "add", dev, "8080"});
        EXPECT_EQ(add.exit_code, 0) << add.stderr_text;
        EXPECT_THAT(host.calls_of("netsh.exe"),
                    Contains(ElementsAre("netsh.exe", "interface", "portproxy", "add", "v4tov4",
                                         "listenaddress=0.0.0.0", "listenport=8080", HasSubstr("="),
                                         "connectport=8080")));
        EXPECT_EQ(test::run_from(folder, saved, {"forward", "remove", "8080"}).exit_code, 0);

        host.set_switch("compacted-size", "1024");
        auto compact = test::run_from(folder, saved, {"compact", dev});
        EXPECT_EQ(compact.exit_code, 0) << compact.stderr_text;
        EXPECT_EQ(host.calls_of("diskpart.exe").size(), 1u);
        host.set_running(dev); // compact shut WSL down

        test::write_file(host.state / "usbipd.json",
                         R"({"devices": [{"busid": "1-4", "vid_pid": "1a86:7523",
                             "description": "USB Serial Converter", "guid": null, "client": null}]})");
        auto attach =
            test::run_from(folder, saved, {"usb", "attach", "--distribution", dev, "1-4"});
        EXPECT_EQ(attach.exit_code, 0) << attach.stderr_text;
        EXPECT_THAT(host.calls_of("usbipd.exe"),
                    Contains(ElementsAre("usbipd.exe", "bind", "--busid", "1-4")));

        // Started directly: wsl.exe, netsh, schtasks, and powershell for the disks.
        EXPECT_EQ(test::run_from(folder, saved, {"list"}).exit_code, 0);
        EXPECT_EQ(test::run_from(folder, saved, {"forward", "list"}).exit_code, 0);
        EXPECT_EQ(test::run_from(folder, saved, {"task", "list"}).exit_code, 0);
        EXPECT_FALSE(host.calls_of("schtasks.exe").empty());
        EXPECT_EQ(test::run_from(folder, saved, {"disks"}).exit_code, 0);
        EXPECT_FALSE(host.calls_of("powershell.exe").empty());

        // Windows Terminal gets wsl.exe by its path in the system folder.
        EXPECT_EQ(test::run_from(folder, saved, {"terminal", dev}).exit_code, 0);
        EXPECT_TRUE(started("wt.exe", "new-tab"));
        auto tab = win32_test::first_call_of(host, "wt.exe");
        tab.resize(std::max<std::size_t>(tab.size(), 5));
        std::error_code ec;
        EXPECT_TRUE(fs::equivalent(path_from_utf8(tab[4]),
                                   *platform::lookup::system_folder() / "wsl.exe", ec))
            << tab[4];
        // Without Windows Terminal, cmd's `start` opens the system folder's wsl.exe in a console
        // of its own: with no simulated wsl.exe on PATH, no other one can answer.
        const auto path = platform::get_env("PATH");
        host.set_env("PATH", path_text(*platform::lookup::system_folder()));
        EXPECT_EQ(test::run_from(folder, saved, {"terminal", dev}).exit_code, 0);
        EXPECT_TRUE(called({"wsl.exe", "-d", dev, "--cd", "~"}));
        host.set_env("PATH", path);

        EXPECT_EQ(test::run_from(folder, saved, {"code", dev}).exit_code, 0);
        EXPECT_TRUE(started("code.exe", "--remote"));
        EXPECT_THAT(host.calls_of("code.exe"),
                    ElementsAre(ElementsAre("code.exe", "--remote", "wsl+" + dev, "~")));
        EXPECT_EQ(test::run_from(folder, saved, {"open", dev}).exit_code, 0);
        EXPECT_TRUE(started("explorer.exe", "\\\\wsl.localhost\\" + dev));
        EXPECT_EQ(planted_runs(), "");
    }
}

// ".", ".\" or "bin" on PATH would be folders of whatever the current folder is, "\bin" the
// folder of that name at the root of the current folder's drive, and "C:bin" one below the
// current folder of drive C: (the current folder here): none is searched.
TEST_F(WindowsLaunchedPrograms, RelativePathEntriesBringInNoProgramOfTheCurrentFolder) {
    const fs::path drive_bin = downloads.root_path() / "bin";
    const bool made_drive_bin = !fs::exists(drive_bin);
    plant(drive_bin);
    const std::string drive = path_text(downloads.root_name());
    const std::string rest = std::string(KARV_FAKEBIN_DIR) + ";" + KARV_FAKEBIN_WT_DIR + ";" +
                             platform::get_env("PATH").value_or("");
    const std::vector<std::string> entries = {".",      ".\\",   "bin",        "\"bin\"",
                                              ".\\bin", "\\bin", drive + "bin"};
    for (const auto& entry : entries) {
        SCOPED_TRACE(entry);
        host.set_env("PATH", entry + ";" + rest);
        fs::remove(host.state / "calls.log");
        EXPECT_EQ(test::run_from(downloads, KARV_EXE, {"list"}).exit_code, 0);
        EXPECT_FALSE(host.calls_of("wsl.exe").empty());
        auto usb = test::run_from(downloads, KARV_EXE, {"usb", "list"});
        EXPECT_EQ(usb.exit_code, 0) << usb.stderr_text;
        EXPECT_FALSE(host.calls_of("usbipd.exe").empty());
        EXPECT_EQ(test::run_from(downloads, KARV_EXE, {"terminal", dev}).exit_code, 0);
        EXPECT_TRUE(started("wt.exe", "new-tab"));
        EXPECT_EQ(test::run_from(downloads, KARV_EXE, {"code", dev}).exit_code, 0);
        EXPECT_TRUE(started("code.exe", "--remote"));
        EXPECT_THAT(host.calls_of("code.exe"),
                    ElementsAre(ElementsAre("code.exe", "--remote", "wsl+" + dev, "~")));
        EXPECT_EQ(planted_runs() + test::read_file(drive_bin / "planted-runs.log"), "");
    }
    if (made_drive_bin)
        fs::remove_all(drive_bin);
}

// VS Code's launcher is code.cmd and nothing else: a program named `code` on PATH (an editor of
// another make, a planted one) is not started in its place.
TEST_F(WindowsLaunchedPrograms, WithoutCodeCmdCodeSaysSoAndStartsNothing) {
    auto tools = host.root / "tools";
    fs::create_directories(tools);
    fs::copy_file(path_from_utf8(KARV_FAKEHOST_EXE), tools / "code.exe");
    host.set_env("PATH", path_text(tools) + ";" + KARV_FAKEBIN_WT_DIR);
    auto code = test::run_from(elsewhere, KARV_EXE, {"code", dev});
    EXPECT_EQ(code.exit_code, 1);
    EXPECT_EQ(code.stderr_text, "error: code.cmd not found\n");
    EXPECT_TRUE(host.calls_of("code.exe").empty());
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
        auto failed = win32_test::karv_exe({"forward", "add", dev, "8081"});
        EXPECT_EQ(failed.exit_code, 1);
        EXPECT_EQ(failed.stderr_text, "error: could not add the forwarding rule \xE2\x80\x94 The "
                                      "parameter is incorrect.\n");
        auto netsh = nlohmann::json::parse(test::read_file(host.state / "netsh.json"));
        EXPECT_TRUE(netsh["portproxy"].empty());
        EXPECT_TRUE(netsh["firewall"].empty());
        EXPECT_THAT(test::read_file(settings), Not(HasSubstr("8081")));

        host.clear_switch("netsh-add-fails");
        auto added = win32_test::karv_exe({"forward", "add", dev, "8081"});
        EXPECT_EQ(added.exit_code, 0) << added.stderr_text;
        EXPECT_THAT(test::read_file(settings), HasSubstr("8081"));
        EXPECT_EQ(win32_test::karv_exe({"forward", "remove", "8081"}).exit_code, 0);
    }
    EXPECT_TRUE(host.calls_of("pwned.exe").empty());
}

} // namespace
} // namespace karv
