// The karv executable against a host whose tools fail, hang, crash or lie, and against a second
// karv running at the same time: every command reports the truth and loses no file.

#include "cli/dispatch.hpp"
#include "cli/parse.hpp"
#include "core/host_capture.hpp"
#include "core/process/runner.hpp"
#include "core/text/ascii.hpp"
#include "support/fake_host.hpp"
#include "support/interrupt.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <fstream>
#include <future>
#include <iostream>
#include <system_error>
#include <thread>

namespace karv {
namespace {

namespace fs = std::filesystem;
using test::FakeHost;

class HostileHost : public ::testing::Test {
  protected:
    FakeHost host;
    fs::path folder; // the managed distribution's own folder

    void SetUp() override {
        folder = host.import_distribution("dev", true);
        host.set_running("dev");
        test::write_file(host.profile / ".cloud-init" / "dev.user-data", "#cloud-config\n");
    }

    RunOutput karv(std::vector<std::string> args) const { return host.run_karv(args); }

    bool registered(const std::string& name) const {
        for (const auto& d : nlohmann::json::parse(test::read_file(host.state / "distros.json")))
            if (d["name"] == name)
                return true;
        return false;
    }

    nlohmann::json netsh_state() const {
        return nlohmann::json::parse(test::read_file(host.state / "netsh.json"));
    }

    nlohmann::json saved_forwards() const {
        auto text = test::read_file(host.data_dir() / "settings.json");
        return text.empty()
                   ? nlohmann::json::object()
                   : nlohmann::json::parse(text).value("forwards", nlohmann::json::object());
    }

    // Waits until a hanging simulated tool has written who called it; that caller's id.
    long hanging_caller(const std::string& tool) const {
        auto file = host.state / (tool + ".caller");
        for (int i = 0; i < 600 && !fs::exists(file); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        auto text = test::read_file(file);
        return text.empty() ? 0 : std::stol(text);
    }
};

// A broken WSL is not "nothing registered": every command that asks fails with WSL's own text
// and touches nothing.
TEST_F(HostileHost, ABrokenWslListFailsEveryCommandThatAsksAndLosesNothing) {
    struct Fault {
        std::string switch_name;
        std::string value;
        std::string reason_start;
    } faults[] = {
        {"wsl-broken", "", "The Windows Subsystem for Linux is not installed."},
        {"fault-wsl.exe", "fail --list", "simulated failure of wsl.exe"},
        {"fault-wsl.exe", "crash --list", "exit code "},
        {"fault-wsl.exe", "garbage --list", "dev "},
    };
    const std::vector<std::vector<std::string>> commands = {
        {"delete", "dev"},
        {"start", "dev"},
        {"stop", "dev"},
        {"info", "dev"},
        {"list"},
        {"export", "dev", (host.root / "dev.tar").string()},
        {"clone", "dev", "copy"},
        {"forward", "add", "dev", "8080"},
        {"code", "dev"},
        {"terminal", "dev"},
        {"task", "add", "nightly", "dev", "true", "--schedule", "daily"},
    };
    for (const auto& fault : faults) {
        host.set_switch(fault.switch_name, fault.value);
        for (const auto& command : commands) {
            auto out = karv(command);
            std::string what = fault.switch_name + " " + fault.value + ": " + command.front();
            EXPECT_EQ(out.exit_code, 1) << what;
            EXPECT_TRUE(
                out.stderr_text.starts_with("error: wsl.exe --list failed — " + fault.reason_start))
                << what << ": " << out.stderr_text;
            EXPECT_EQ(out.stdout_text.find("not registered"), std::string::npos) << what;
        }
        host.clear_switch(fault.switch_name);
        EXPECT_TRUE(registered("dev")) << fault.value;
        EXPECT_TRUE(fs::exists(folder / "ext4.vhdx")) << fault.value;
        EXPECT_TRUE(fs::exists(host.profile / ".cloud-init" / "dev.user-data")) << fault.value;
        EXPECT_FALSE(fs::exists(host.root / "dev.tar")) << fault.value;
        EXPECT_FALSE(registered("copy")) << fault.value;
        EXPECT_TRUE(host.calls_of("uac.exe").empty()) << fault.value;
    }
}

TEST_F(HostileHost, ListSaysNothingIsRegisteredOnlyWhenWslConfirmsIt) {
    // The verbose list fails while the quiet list still names dev: WSL's error, not an empty
    // machine.
    const struct {
        std::string rule;
        std::string reason_start;
    } verbose_faults[] = {{"fail --verbose", "simulated failure of wsl.exe"},
                          {"crash --verbose", "exit code "},
                          {"garbage --verbose", "dev "}};
    for (const auto& f : verbose_faults) {
        host.set_switch("fault-wsl.exe", f.rule);
        auto out = karv({"list"});
        EXPECT_EQ(out.exit_code, 1) << f.rule;
        EXPECT_EQ(out.stdout_text, "") << f.rule;
        EXPECT_TRUE(out.stderr_text.starts_with("error: wsl.exe --list failed — " + f.reason_start))
            << f.rule << ": " << out.stderr_text;
    }
    host.clear_switch("fault-wsl.exe");

    ASSERT_EQ(karv({"delete", "dev"}).exit_code, 0);
    auto empty = karv({"list"});
    EXPECT_EQ(empty.exit_code, 0);
    EXPECT_EQ(empty.stdout_text, "No WSL distributions registered.\n");

    // The verbose list fails when nothing is installed; a failing quiet list as well is WSL's
    // error, not an empty machine.
    host.set_switch("fault-wsl.exe", "fail --quiet");
    auto broken = karv({"list"});
    EXPECT_EQ(broken.exit_code, 1);
    EXPECT_EQ(broken.stdout_text, "");
    EXPECT_EQ(broken.stderr_text, "error: wsl.exe --list failed — simulated failure of wsl.exe\n");
}

// A status 0 that lies never costs a file.
TEST_F(HostileHost, ToolsThatAnswerSuccessWithoutDoingItLoseNoFile) {
    host.set_switch("unregister-lies");
    auto deleted = karv({"delete", "dev"});
    EXPECT_EQ(deleted.exit_code, 1);
    EXPECT_EQ(deleted.stderr_text, "error: dev: still registered after wsl --unregister\n");
    EXPECT_TRUE(fs::exists(folder / "ext4.vhdx"));
    EXPECT_TRUE(fs::exists(host.profile / ".cloud-init" / "dev.user-data"));

    auto backup = host.root / "backups" / "dev.tar";
    test::write_file(backup, "last week's good backup");
    host.set_switch("export-lies", "empty");
    auto exported = karv({"export", "dev", backup.string()});
    EXPECT_EQ(exported.exit_code, 1);
    EXPECT_EQ(exported.stderr_text, "error: dev: export produced no data\n");
    EXPECT_EQ(test::read_file(backup), "last week's good backup");
    EXPECT_EQ(std::distance(fs::directory_iterator(backup.parent_path()), fs::directory_iterator()),
              1);
}

// A hand-written seed of a distribution the program did not create is the user's.
TEST_F(HostileHost, DeleteLeavesTheSeedOfAForeignDistribution) {
    host.import_distribution("theirs", false);
    auto seed = host.profile / ".cloud-init" / "theirs.user-data";
    test::write_file(seed, "#cloud-config\n# mine\n");
    auto out = karv({"delete", "theirs"});
    EXPECT_EQ(out.exit_code, 0) << out.stderr_text;
    EXPECT_FALSE(registered("theirs"));
    EXPECT_EQ(test::read_file(seed), "#cloud-config\n# mine\n");
}

// A step of the elevated batch that fails leaves neither rule, and settings.json forgets the
// forward again; the reason is the failing command's own.
TEST_F(HostileHost, ForwardAddIsAllOrNothing) {
    struct Case {
        std::string fault;
        std::string reason;
    } cases[] = {
        {"fail firewall add", "simulated failure of netsh.exe"},
        {"crash firewall add", "exit code "},
        {"fail portproxy add", "simulated failure of netsh.exe"},
    };
    for (const auto& c : cases) {
        host.set_switch("fault-netsh.exe", c.fault);
        auto out = karv({"forward", "add", "dev", "8080"});
        EXPECT_EQ(out.exit_code, 1) << c.fault;
        EXPECT_TRUE(
            out.stderr_text.starts_with("error: could not add the forwarding rule — " + c.reason))
            << c.fault << ": " << out.stderr_text;
        EXPECT_EQ(out.stderr_text.find("Ok."), std::string::npos) << c.fault;
        EXPECT_TRUE(netsh_state()["portproxy"].empty()) << c.fault;
        EXPECT_TRUE(netsh_state()["firewall"].empty()) << c.fault;
        EXPECT_TRUE(saved_forwards().empty()) << c.fault;
    }
    host.clear_switch("fault-netsh.exe");
    ASSERT_EQ(karv({"forward", "add", "dev", "8080"}).exit_code, 0);
    EXPECT_EQ(netsh_state()["portproxy"].size(), 1u);
    EXPECT_EQ(netsh_state()["firewall"].size(), 1u);
}

// Rules deleted outside the program: remove succeeds and forgets the forward, so repair does
// not publish the withdrawn port again.
TEST_F(HostileHost, ForwardRemoveOfRulesDeletedElsewhereForgetsTheForward) {
    ASSERT_EQ(karv({"forward", "add", "dev", "8080"}).exit_code, 0);
    test::write_file(host.state / "netsh.json", R"({"portproxy": [], "firewall": []})");
    auto removed = karv({"forward", "remove", "8080"});
    EXPECT_EQ(removed.exit_code, 0) << removed.stderr_text;
    EXPECT_TRUE(saved_forwards().empty());
    auto repaired = karv({"forward", "repair"});
    EXPECT_EQ(repaired.stdout_text, "No forwards to repair.\n");
    EXPECT_TRUE(netsh_state()["portproxy"].empty());
}

// A listing tool that fails, dies or answers unreadable text makes the command fail with the
// tool's own first lines; only an answer that really lists nothing gives the empty note.
TEST_F(HostileHost, AListingThatCannotBeReadIsAnErrorNeverAnEmptyList) {
    ASSERT_EQ(karv({"forward", "add", "dev", "8080"}).exit_code, 0);
    ASSERT_EQ(karv({"task", "add", "nightly", "dev", "true"}).exit_code, 0);
    test::write_file(host.state / "usbipd.json", R"({"devices": [{"busid": "1-4",
        "vid_pid": "1a86:7523", "description": "Serial", "guid": null, "client": null}]})");
    test::write_file(host.state / "disks.json", R"({"boot": 0, "disks": [{"Index": 0},
        {"DeviceID": "\\\\.\\PHYSICALDRIVE1", "Model": "Stick", "Size": 512, "Index": 1}]})");
    struct Listing {
        std::vector<std::string> command;
        std::string tool;
        std::string call; // the text of the tool's arguments the fault applies to
        std::string failed;
        // What the command prints when the tool answers nothing with success.
        std::string silent_out;
        std::string listed; // what the listing shows once the tool works again
    } listings[] = {
        {{"forward", "list"},
         "netsh.exe",
         "portproxy show",
         "netsh interface portproxy show failed — ",
         "No port forwarding rules.\n",
         "8080"},
        {{"task", "list"},
         "schtasks.exe",
         "/FO CSV",
         "schtasks /Query failed — ",
         "No scheduled tasks.\n",
         "nightly"},
        {{"usb", "list"},
         "usbipd.exe",
         "list",
         "usbipd list failed — ",
         "No USB devices.\n",
         "Serial"},
        {{"disks"},
         "powershell.exe",
         "Win32_DiskDrive",
         "PowerShell Win32_DiskDrive query failed — ",
         "No mountable physical disks.\n",
         "Stick"},
        // No boot partition found: nothing is left out.
        {{"disks"},
         "powershell.exe",
         "Win32_DiskPartition",
         "PowerShell Win32_DiskPartition query failed — ",
         "PHYSICALDRIVE0",
         "Stick"},
    };
    struct Fault {
        std::string mode;
        std::string reason_start;
    } faults[] = {{"fail", "simulated failure of "}, {"crash", "exit code "}, {"garbage", "dev "}};
    for (const auto& l : listings) {
        // usbipd is asked for its `state` first; a failing `state` only sends it on to `list`.
        auto rules = [&](const std::string& mode) {
            return mode + " " + l.call + (l.tool == "usbipd.exe" ? "\n" + mode + " state" : "");
        };
        for (const auto& f : faults) {
            host.set_switch("fault-" + l.tool, rules(f.mode));
            auto out = karv(l.command);
            std::string what = l.tool + " " + f.mode + " " + l.call;
            EXPECT_EQ(out.exit_code, 1) << what;
            EXPECT_EQ(out.stdout_text, "") << what;
            EXPECT_TRUE(out.stderr_text.starts_with("error: " + l.failed + f.reason_start))
                << what << ": " << out.stderr_text;
        }
        host.set_switch("fault-" + l.tool, rules("silent"));
        auto silent = karv(l.command);
        EXPECT_EQ(silent.exit_code, 0) << l.call << ": " << silent.stderr_text;
        EXPECT_NE(silent.stdout_text.find(l.silent_out), std::string::npos)
            << l.call << ": " << silent.stdout_text;
        host.clear_switch("fault-" + l.tool);
        auto healthy = karv(l.command);
        EXPECT_EQ(healthy.exit_code, 0) << l.call << ": " << healthy.stderr_text;
        EXPECT_NE(healthy.stdout_text.find(l.listed), std::string::npos) << l.call;
    }
}

// One task whose definition schtasks fails on (even after writing it) or answers unreadably
// shows no schedule, and the folder's other tasks still list; `task add` beside it succeeds. A
// task of a sub-folder lists under its last name, and the query by that name at the top of the
// folder finds nothing.
TEST_F(HostileHost, ATaskWhoseScheduleCannotBeReadListsWithoutOne) {
    ASSERT_EQ(karv({"task", "add", "nightly", "dev", "true", "--at", "09:00"}).exit_code, 0);
    ASSERT_EQ(karv({"task", "add", "broken", "dev", "true", "--schedule", "weekly"}).exit_code, 0);
    ASSERT_EQ(karv({"task", "add", "garbled", "dev", "true", "--schedule", "hourly"}).exit_code, 0);
    ASSERT_EQ(karv({"task", "add", "late", "dev", "true", "--schedule", "weekly"}).exit_code, 0);
    auto tasks = nlohmann::json::parse(test::read_file(host.state / "schtasks.json"));
    tasks["tasks"].push_back({{"path", "\\karv\\team\\backup"},
                              {"action", "wsl.exe -d dev -- backup"},
                              {"kind", "DAILY"},
                              {"status", "Ready"},
                              {"next_run", "1/2/2025 2:00:00 AM"}});
    test::write_file(host.state / "schtasks.json", tasks.dump());
    // "late" writes its whole definition, then fails: what a failing tool wrote is no answer.
    host.set_switch("fault-schtasks.exe", "fail \\karv\\broken /XML\ngarbage \\karv\\garbled "
                                          "/XML\nanswer-fail \\karv\\late /XML");

    auto list = karv({"task", "list"});
    EXPECT_EQ(list.exit_code, 0) << list.stderr_text;
    EXPECT_EQ(list.stderr_text, "");
    auto rule = [](const std::string& character) {
        std::string line;
        for (int i = 0; i < 51; ++i)
            line += character;
        return line + "\n";
    };
    EXPECT_EQ(list.stdout_text,
              rule("─") + " Name      Schedule   Next run              Status \n" + rule("═") +
                  " nightly   DAILY      1/2/2025 9:00:00 AM   Ready  \n" + rule("─") +
                  " broken               1/2/2025 9:00:00 AM   Ready  \n" + rule("─") +
                  " garbled              1/2/2025 9:00:00 AM   Ready  \n" + rule("─") +
                  " late                 1/2/2025 9:00:00 AM   Ready  \n" + rule("─") +
                  " backup               1/2/2025 2:00:00 AM   Ready  \n" + rule("─"));
    auto queried = host.calls_of("schtasks.exe").back();
    EXPECT_EQ(queried[3], "\\karv\\backup") << "the sub-folder's task is asked for by its name";

    auto add = karv({"task", "add", "boot", "dev", "true", "--schedule", "onstart"});
    EXPECT_EQ(add.exit_code, 0) << add.stderr_text;
    EXPECT_EQ(add.stdout_text, "boot: scheduled (onstart)\n");
    EXPECT_EQ(add.stderr_text, "");
}

// Remove never says a forward is gone while one of its rules may stay. A failing port-proxy
// listing stops it before anything changes; a firewall rule whose absence netsh did not confirm
// is deleted in the batch, and that delete decides. netsh writes its errors, a stopped firewall
// service's too, on standard output with exit code 1, as it writes "no such rule".
TEST_F(HostileHost, ForwardRemoveNeverForgetsAForwardWhoseRuleMayStay) {
    const std::string stopped =
        "error: could not remove the forwarding rule — An error occurred while attempting to "
        "contact the Windows Defender Firewall service. Make sure that the service is running "
        "and try your request again.\n";
    struct Case {
        std::string what;
        std::string switch_name, value;
        bool deleted_elsewhere; // both rules gone before the remove
        std::string error;      // empty: removed and forgotten
        size_t proxies_left, rules_left, prompts;
    } cases[] = {
        {"portproxy show fails", "fault-netsh.exe", "fail show", false,
         "error: netsh interface portproxy show failed — simulated failure of netsh.exe\n", 1, 1,
         0},
        {"firewall service stopped", "netsh-firewall-stopped", "", false, stopped, 0, 1, 1},
        {"firewall service stopped, proxy gone", "netsh-firewall-stopped", "", true, stopped, 0, 0,
         1},
        {"show rule fails", "fault-netsh.exe", "fail firewall show", false, "", 0, 0, 1},
        {"show rule crashes", "fault-netsh.exe", "crash firewall show", false, "", 0, 0, 1},
        {"show rule unreadable", "fault-netsh.exe", "garbage firewall show", false, "", 0, 0, 1},
        // The delete then finds no rule, which is what remove wanted.
        {"show rule fails, rules gone", "fault-netsh.exe", "fail firewall show", true, "", 0, 0, 1},
        // Said by the port-proxy delete, the firewall's words for "nothing to delete" do not
        // mean its rule is gone.
        {"portproxy delete says no rule matches", "netsh-portproxy-delete-no-match", "", false,
         "error: could not remove the forwarding rule — No rules match the specified criteria.\n",
         1, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::write_file(host.state / "netsh.json", R"({"portproxy": [], "firewall": []})");
        test::write_file(host.data_dir() / "settings.json", "{}");
        ASSERT_EQ(karv({"forward", "add", "dev", "8080"}).exit_code, 0);
        if (c.deleted_elsewhere)
            test::write_file(host.state / "netsh.json", R"({"portproxy": [], "firewall": []})");
        size_t prompts = host.calls_of("uac.exe").size();
        host.set_switch(c.switch_name, c.value);
        auto out = karv({"forward", "remove", "8080"});
        host.clear_switch(c.switch_name);
        if (c.error.empty()) {
            EXPECT_EQ(out.exit_code, 0) << out.stderr_text;
            EXPECT_TRUE(saved_forwards().empty());
        } else {
            EXPECT_EQ(out.exit_code, 1);
            EXPECT_EQ(out.stderr_text, c.error);
            EXPECT_EQ(saved_forwards().size(), 1u);
        }
        EXPECT_EQ(netsh_state()["portproxy"].size(), c.proxies_left);
        EXPECT_EQ(netsh_state()["firewall"].size(), c.rules_left);
        EXPECT_EQ(host.calls_of("uac.exe").size() - prompts, c.prompts);
        // Once netsh answers again, what stayed goes and the forward is forgotten.
        auto retried = karv({"forward", "remove", "8080"});
        EXPECT_EQ(retried.exit_code, 0) << retried.stderr_text;
        EXPECT_TRUE(saved_forwards().empty());
        EXPECT_TRUE(netsh_state()["portproxy"].empty());
        EXPECT_TRUE(netsh_state()["firewall"].empty());
    }
}

// netsh lists its rules under a ruler of dashes and prints nothing when there is none; any
// other text it answers with exit code 0 is no listing, so neither "no rules" nor a reason for
// remove to forget the forward.
TEST_F(HostileHost, APortProxyShowThatListsNothingReadableIsAnError) {
    ASSERT_EQ(karv({"forward", "add", "dev", "8080"}).exit_code, 0);
    const std::string ruler = "\r\nListen on ipv4:             Connect to ipv4:\r\n\r\n"
                              "Address         Port        Address         Port\r\n"
                              "--------------- ----------  --------------- ----------\r\n";
    struct Case {
        std::string output;
        bool is_listing; // an answer that lists no IPv4 rule
    } cases[] = {
        {"The following helper DLL cannot be loaded: IPHLPSVC.DLL.\r\n", false},
        {"Warning --- the IP Helper service is not running.\r\n", false},
        {"Listen on ipv4:             Connect to ipv4:\r\n", false},
        {"\r\n\r\n", true},
        {ruler + "0.0.0.0         2222        build-box       22\r\n\r\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        host.set_switch("netsh-show-output", c.output);
        auto list = karv({"forward", "list"});
        if (c.is_listing) {
            EXPECT_EQ(list.exit_code, 0) << list.stderr_text;
            EXPECT_EQ(list.stdout_text, "No port forwarding rules.\n");
            continue;
        }
        EXPECT_EQ(list.exit_code, 1);
        EXPECT_EQ(list.stdout_text, "");
        EXPECT_TRUE(list.stderr_text.starts_with("error: netsh interface portproxy show failed — " +
                                                 std::string(text::trim(c.output))))
            << list.stderr_text;
        auto remove = karv({"forward", "remove", "8080"});
        EXPECT_EQ(remove.exit_code, 1);
        EXPECT_EQ(remove.stderr_text, list.stderr_text);
        EXPECT_EQ(saved_forwards().size(), 1u);
        EXPECT_EQ(netsh_state()["portproxy"].size(), 1u);
        EXPECT_EQ(netsh_state()["firewall"].size(), 1u);
        EXPECT_EQ(host.calls_of("uac.exe").size(), 1u); // only the add's
    }
}

// A settings.json that cannot be read still holds the saved forwards: repair says so and fails,
// never "No forwards to repair.", and leaves the file as it is.
TEST_F(HostileHost, ForwardRepairReportsASettingsFileItCannotRead) {
    const fs::path file = host.data_dir() / "settings.json";
    const std::string saved = R"({"forwards": {"8080": {"distro": "dev", "connect_port": 80}}})";
    enum class Kind { Text, Folder, LinkLoop, NoReadAccess };
    struct Damage {
        std::string what;
        Kind kind;
        std::string text;
        std::string why;
    } damages[] = {
        {"truncated", Kind::Text, saved.substr(0, 40), "not valid settings JSON"},
        {"trailing comma", Kind::Text,
         R"({"forwards": {"8080": {"distro": "dev", "connect_port": 80},}})",
         "not valid settings JSON"},
        {"comment", Kind::Text, "// my forwards\n" + saved, "not valid settings JSON"},
        {"two byte-order marks", Kind::Text, "\xEF\xBB\xBF\xEF\xBB\xBF" + saved,
         "not valid settings JSON"},
        {"not UTF-8", Kind::Text,
         "{\"forwards\": {\"8080\": {\"distro\": \"d\xE9v\", \"connect_port\": 80}}}",
         "not valid settings JSON"},
        {"empty", Kind::Text, "", "not valid settings JSON"},
        {"NUL after the object", Kind::Text, saved + std::string(1, '\0'),
         "not valid settings JSON"},
        {"a value of the wrong type", Kind::Text,
         R"({"proxy": {"port": 3128}, "forwards": {"8080": {"distro": "dev", "connect_port": 80}}})",
         "not valid settings JSON"},
        {"a forward without its distribution", Kind::Text,
         R"({"forwards": {"8080": {"connect_port": 80}}})", "not valid settings JSON"},
        // The system's own reason, not a parse failure of text that was never read.
        {"a folder in its place", Kind::Folder, "",
         std::make_error_code(std::errc::is_a_directory).message()},
        {"a link to itself", Kind::LinkLoop, "",
         std::make_error_code(std::errc::too_many_symbolic_link_levels).message()},
        {"no read access", Kind::NoReadAccess, saved,
         std::make_error_code(std::errc::permission_denied).message()},
    };
    for (const auto& d : damages) {
        SCOPED_TRACE(d.what);
        std::error_code ec;
        fs::remove_all(file, ec);
        if (d.kind == Kind::Folder) {
            fs::create_directories(file);
            test::write_file(file / "notes.txt", saved);
        } else if (d.kind == Kind::LinkLoop) {
            fs::create_directories(file.parent_path());
            fs::create_symlink(file, file, ec);
            if (ec) {
                std::cout << "skipped " << d.what << ": " << ec.message() << "\n";
                continue;
            }
        } else {
            test::write_file(file, d.text);
        }
        if (d.kind == Kind::NoReadAccess) {
            fs::permissions(file, fs::perms::none, ec);
            if (std::ifstream(file).is_open()) { // an administrator reads it all the same
                std::cout << "skipped " << d.what << ": the file stays readable here\n";
                continue;
            }
        }
        auto out = karv({"forward", "repair"});
        if (d.kind == Kind::NoReadAccess)
            fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, ec);
        EXPECT_EQ(out.exit_code, 1);
        EXPECT_EQ(out.stdout_text, "");
        EXPECT_TRUE(out.stderr_text.starts_with("error: " + file.string() +
                                                " could not be read — " + d.why))
            << out.stderr_text;
        EXPECT_EQ(out.stderr_text.find("No forwards"), std::string::npos);
        if (d.kind == Kind::Text || d.kind == Kind::NoReadAccess)
            EXPECT_EQ(test::read_file(file), d.text);
        if (d.kind == Kind::Folder)
            EXPECT_EQ(test::read_file(file / "notes.txt"), saved);
        EXPECT_FALSE(fs::exists(fs::symlink_status(host.data_dir() / "settings.json.invalid")));
        EXPECT_TRUE(host.calls_of("netsh.exe").empty());
        EXPECT_TRUE(host.calls_of("uac.exe").empty());
    }
    fs::remove_all(file);
    auto none = karv({"forward", "repair"});
    EXPECT_EQ(none.exit_code, 0);
    EXPECT_EQ(none.stdout_text, "No forwards to repair.\n");
}

// WSL reads .wslconfig itself: a file the reader cannot use is shown as the fault and never
// replaced.
TEST_F(HostileHost, VmNeverReplacesAWslconfigItCannotRead) {
    auto file = host.profile / ".wslconfig";
    const std::string text = "[wsl2]\nmemory=4GB\n  # an indented note\nswap=0\n";
    test::write_file(file, text);
    const std::string error = "error: " + file.string() +
                              " cannot be used — line 3: a comment that does not start in the "
                              "first column\n";
    auto set = karv({"vm", "--memory", "8GB"});
    EXPECT_EQ(set.exit_code, 1);
    EXPECT_EQ(set.stderr_text, error);
    EXPECT_EQ(test::read_file(file), text);
    auto shown = karv({"vm"});
    EXPECT_EQ(shown.exit_code, 1);
    EXPECT_EQ(shown.stdout_text, "");
    EXPECT_EQ(shown.stderr_text, error);
    EXPECT_FALSE(fs::exists(host.profile / ".wslconfig.invalid"));
}

// The list command over a wsl.exe that hangs, in this process with a short limit so that the
// suite does not wait out the real minute (ReadLimit.TheLimitIsAMinute checks that figure).
TEST_F(HostileHost, AHangingListEndsAfterTheReadLimit) {
    host.set_switch("fault-wsl.exe", "hang --list");
    ScopedReadTimeLimit short_limit(std::chrono::seconds(1));
    auto parsed = cli::parse_arguments({"karv", "list"});
    ASSERT_TRUE(std::holds_alternative<cli::Cli>(parsed));
    auto listed = cli::run(std::get<cli::Cli>(parsed));
    ASSERT_FALSE(listed.ok());
    EXPECT_EQ(listed.error().text(), "wsl.exe did not answer within 1 s");
}

// Two programs changing the same file at once both keep their change.
TEST_F(HostileHost, TwoProgramsChangingTheSameFilesLoseNothing) {
    auto wslconfig = host.profile / ".wslconfig";
    for (int round = 0; round < 100; ++round) {
        auto memory = std::async(std::launch::async, [&] {
            return karv({"vm", "--memory", std::to_string(round + 1) + "GB"});
        });
        auto cpus = std::async(std::launch::async, [&] {
            return karv({"vm", "--processors", std::to_string(round + 1)});
        });
        ASSERT_EQ(memory.get().exit_code, 0);
        ASSERT_EQ(cpus.get().exit_code, 0);
        auto text = test::read_file(wslconfig);
        ASSERT_NE(text.find("memory=" + std::to_string(round + 1) + "GB\r\n"), std::string::npos)
            << "round " << round << ": " << text;
        ASSERT_NE(text.find("processors=" + std::to_string(round + 1) + "\r\n"), std::string::npos)
            << "round " << round << ": " << text;
    }
}

// Each forward add runs about ten simulated tools, so fewer rounds than above (the same race).
TEST_F(HostileHost, TwoForwardAddsAtOnceAreBothRemembered) {
    for (int round = 0; round < 40; ++round) {
        std::string a = std::to_string(20000 + 2 * round), b = std::to_string(20001 + 2 * round);
        auto first = std::async(std::launch::async, [&] {
            return karv({"forward", "add", "dev", a});
        });
        auto second = std::async(std::launch::async, [&] {
            return karv({"forward", "add", "dev", b});
        });
        auto one = first.get(), two = second.get();
        ASSERT_EQ(one.exit_code, 0) << one.stderr_text;
        ASSERT_EQ(two.exit_code, 0) << two.stderr_text;
        auto saved = saved_forwards();
        ASSERT_TRUE(saved.contains(a) && saved.contains(b)) << "round " << round;
    }
    EXPECT_EQ(saved_forwards().size(), 80u);
}

// Ctrl+C while wsl.exe writes the backup: the partial file and the clone's tarball go, an older
// backup stays, and the status is 130.
TEST_F(HostileHost, CtrlCDuringExportOrCloneLeavesNoPartialFile) {
    auto backup = host.root / "backups" / "dev.tar";
    test::write_file(backup, "last week's good backup");
    host.set_switch("export-hangs");
    const std::vector<std::vector<std::string>> commands = {{"export", "dev", backup.string()},
                                                            {"clone", "dev", "copy"}};
    for (const auto& command : commands) {
        fs::remove(host.state / "wsl.exe.caller");
        auto run = std::async(std::launch::async, [&] { return karv(command); });
        long caller = hanging_caller("wsl.exe");
        ASSERT_NE(caller, 0) << command.front();
        if (!test::send_interrupt(caller))
            GTEST_SKIP() << "this host cannot interrupt one chosen program";
        auto out = run.get();
        EXPECT_EQ(static_cast<std::uint8_t>(out.exit_code), 130) << command.front();
        EXPECT_EQ(test::read_file(backup), "last week's good backup");
        EXPECT_EQ(
            std::distance(fs::directory_iterator(backup.parent_path()), fs::directory_iterator()),
            1)
            << command.front();
        EXPECT_TRUE(fs::is_empty(host.temp)) << command.front();
        EXPECT_FALSE(registered("copy"));
    }
}

} // namespace
} // namespace karv
