// The Windows-side and host subcommands end to end: the karv executable against the simulated
// host, with their output, files and exit statuses.

#include "core/host_capture.hpp"
#include "core/platform/process.hpp"
#include "core/settings/settings.hpp"
#include "support/fake_host.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace karv {
namespace {

namespace fs = std::filesystem;
using test::FakeHost;
using Call = std::vector<std::string>;

// One rule line of a console table: the character n times and a line feed.
std::string rule(const std::string& character, size_t n) {
    std::string line;
    for (size_t i = 0; i < n; ++i)
        line += character;
    return line + "\n";
}

class CliHostTest : public ::testing::Test {
  protected:
    FakeHost host;
    void SetUp() override {
        test::write_distros(host, R"([{"name": "dev", "state": "Running", "ipv4": "172.20.1.2"},
                                      {"name": "old", "state": "Stopped", "ipv4": "172.20.1.3"}])");
    }
    RunOutput karv(std::vector<std::string> args) const { return host.run_karv(args); }
    std::string settings_text() const { return test::read_file(host.data_dir() / "settings.json"); }
    nlohmann::json forwards() const { return nlohmann::json::parse(settings_text())["forwards"]; }
    size_t prompts() const { return host.calls_of("uac.exe").size(); }
};

TEST_F(CliHostTest, VmShowsTheFileAndChangesOnlyTheKeysGiven) {
    fs::path file = host.profile / ".wslconfig";
    auto none = karv({"vm"});
    EXPECT_EQ(none.exit_code, 0);
    EXPECT_EQ(none.stdout_text, "No .wslconfig — every default applies.\n");
    EXPECT_FALSE(fs::exists(file));

    auto set = karv({"vm", "--processors", "4"});
    EXPECT_EQ(set.exit_code, 0);
    EXPECT_EQ(test::read_file(file), "[wsl2]\r\nprocessors=4\r\n");
    EXPECT_EQ(set.stdout_text,
              file.string() + " written — run `karv shutdown` for it to take effect\n");

    test::write_file(file, "[wsl2]\nprocessors=2\nmemory=4GB\nnetworkingMode=mirrored\n");
    ASSERT_EQ(karv({"vm", "--processors", "4", "--memory", "8GB"}).exit_code, 0);
    // Set in the order memory, processors, networkingMode: each set key moves to the end.
    EXPECT_EQ(test::read_file(file),
              "[wsl2]\r\nnetworkingMode=mirrored\r\nmemory=8GB\r\nprocessors=4\r\n");
    EXPECT_EQ(karv({"vm"}).stdout_text,
              "[wsl2]\r\nnetworkingMode=mirrored\r\nmemory=8GB\r\nprocessors=4\n");
    // The lock that orders two changes lies in the data folder, not in the user's profile.
    EXPECT_EQ(std::distance(fs::directory_iterator(host.profile), fs::directory_iterator()), 1);
}

// WSL compares section and key names without regard to letter case and reads the first value
// of a key: a change takes out every value WSL could read and sets the key in the first section
// of that name, never in a second section WSL would not read it from.
TEST_F(CliHostTest, VmChangesTheValueWslReads) {
    fs::path file = host.profile / ".wslconfig";
    test::write_file(file, "[WSL2]\r\nMemory=4GB\r\nNetworkingMode=mirrored\r\n\r\n"
                           "[Wsl2]\r\nmemory=2GB\r\nswap=0\r\n");
    auto set = karv({"vm", "--memory", "8GB", "--processors", "4"});
    ASSERT_EQ(set.exit_code, 0) << set.stderr_text;
    const std::string written = "[WSL2]\r\nNetworkingMode=mirrored\r\nmemory=8GB\r\n"
                                "processors=4\r\n\r\n[Wsl2]\r\nswap=0\r\n";
    EXPECT_EQ(test::read_file(file), written);
    auto shown = karv({"vm"});
    EXPECT_EQ(shown.exit_code, 0);
    EXPECT_EQ(shown.stdout_text, written.substr(0, written.size() - 2) + "\n");

    test::write_file(file, "[WSL2]\r\nMemory=4GB\r\n");
    ASSERT_EQ(karv({"vm", "--memory", "8GB"}).exit_code, 0);
    EXPECT_EQ(test::read_file(file), "[WSL2]\r\nmemory=8GB\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(host.profile), fs::directory_iterator()), 1);
}

// The user's notes and a byte-order mark stay through a change; a file saved as UTF-16 is
// refused by its encoding and left exactly as it is.
TEST_F(CliHostTest, VmKeepsTheUsersCommentsAndRefusesUtf16) {
    fs::path file = host.profile / ".wslconfig";
    test::write_file(file, "\xEF\xBB\xBF; shared by every distribution\r\n\r\n[wsl2]\r\n"
                           "# 4GB was too little for the build\r\nmemory=4GB\r\nswap=0\r\n"
                           "; processors=8\r\n\r\n# ask first\r\n[experimental]\r\n"
                           "sparseVhd=true\r\n");
    auto set = karv({"vm", "--memory", "8GB", "--networking", "mirrored"});
    ASSERT_EQ(set.exit_code, 0) << set.stderr_text;
    EXPECT_EQ(test::read_file(file),
              "\xEF\xBB\xBF; shared by every distribution\r\n[wsl2]\r\n"
              "# 4GB was too little for the build\r\nswap=0\r\n; processors=8\r\n"
              "memory=8GB\r\nnetworkingMode=mirrored\r\n\r\n# ask first\r\n[experimental]\r\n"
              "sparseVhd=true\r\n");
    auto shown = karv({"vm"});
    EXPECT_EQ(shown.exit_code, 0);
    EXPECT_TRUE(shown.stdout_text.starts_with("; shared by every distribution\r\n[wsl2]\r\n"))
        << shown.stdout_text;

    // In UTF-16 LE with its mark, as Notepad saves "Unicode".
    std::string utf16 = "\xFF\xFE";
    for (char c : std::string_view("; mine\r\n[wsl2]\r\nmemory=4GB\r\n")) {
        utf16 += c;
        utf16 += '\0';
    }
    test::write_file(file, utf16);
    auto refused = karv({"vm", "--processors", "4"});
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_EQ(refused.stderr_text, "error: " + file.string() +
                                       " cannot be used — it is saved as UTF-16 LE, not UTF-8; "
                                       "save it as UTF-8\n");
    EXPECT_EQ(refused.stdout_text, "");
    EXPECT_EQ(test::read_file(file), utf16);
}

// WSL, not karv, decides which values it reads: sizes it takes (16G, a bare byte count) and
// ones it ignores (8gb) alike are written as typed.
TEST_F(CliHostTest, VmWritesTheValuesAsTyped) {
    fs::path file = host.profile / ".wslconfig";
    const std::vector<std::string> cases[] = {
        {"--memory", "16G"},
        {"--memory", "8589934592"},
        {"--memory", "8gb"},
        {"--processors", "0"},
    };
    for (const auto& c : cases) {
        test::write_file(file, "[wsl2]\nmemory=4GB\nprocessors=2\n");
        auto run = karv({"vm", c[0], c[1]});
        EXPECT_EQ(run.exit_code, 0) << c[1] << "\n" << run.stderr_text;
        std::string expected = c[0] == "--memory"
                                   ? "[wsl2]\r\nprocessors=2\r\nmemory=" + c[1] + "\r\n"
                                   : "[wsl2]\r\nmemory=4GB\r\nprocessors=" + c[1] + "\r\n";
        EXPECT_EQ(test::read_file(file), expected) << c[1];
    }
}

TEST_F(CliHostTest, ForwardAddListRemoveAndTheSavedRecord) {
    auto add = karv({"forward", "add", "dev", "08080", "--inside", "80"});
    ASSERT_EQ(add.exit_code, 0) << add.stderr_text;
    EXPECT_EQ(add.stdout_text, "forwarding 0.0.0.0:8080 -> 172.20.1.2:80 (administrator "
                               "permission required) ...\nforwarding 0.0.0.0:8080 -> "
                               "172.20.1.2:80\n");
    EXPECT_EQ(forwards(),
              nlohmann::json::parse(R"({"8080": {"distro": "dev", "connect_port": 80}})"));
    ASSERT_EQ(karv({"forward", "add", "dev", "8080"}).exit_code, 0);
    EXPECT_EQ(forwards()["8080"]["connect_port"], 8080);

    auto list = karv({"forward", "list"});
    EXPECT_EQ(list.exit_code, 0);
    EXPECT_EQ(list.stdout_text, rule("─", 36) + " Listen    Port   Connect      Port \n" +
                                    rule("═", 36) + " 0.0.0.0   8080   172.20.1.2   8080 \n" +
                                    rule("─", 36));

    auto remove = karv({"forward", "remove", "8080"});
    EXPECT_EQ(remove.exit_code, 0);
    EXPECT_EQ(remove.stdout_text, "removing the forward on port 8080 ...\n");
    EXPECT_TRUE(forwards().empty());
    EXPECT_EQ(karv({"forward", "list"}).stdout_text, "No port forwarding rules.\n");
}

// Remove takes the port's first listed rule; the port's firewall rule stays while a rule of
// another address still relays the port, and goes with the last.
TEST_F(CliHostTest, ForwardRemoveKeepsTheFirewallRuleUntilThePortsLastRule) {
    test::write_file(host.state / "netsh.json", R"({"portproxy": [
        {"listenaddress": "0.0.0.0", "listenport": "8080", "connectaddress": "172.20.1.2", "connectport": "80"},
        {"listenaddress": "127.0.0.1", "listenport": "8080", "connectaddress": "172.20.1.3", "connectport": "8000"}],
        "firewall": [{"name": "karv 8080", "dir": "in", "action": "allow", "protocol": "TCP", "localport": "8080"}]})");
    auto netsh = [&] { return nlohmann::json::parse(test::read_file(host.state / "netsh.json")); };
    ASSERT_EQ(karv({"forward", "remove", "8080"}).exit_code, 0);
    ASSERT_EQ(netsh()["portproxy"].size(), 1u);
    EXPECT_EQ(netsh()["portproxy"][0]["listenaddress"], "127.0.0.1");
    EXPECT_EQ(netsh()["firewall"].size(), 1u);
    ASSERT_EQ(karv({"forward", "remove", "8080"}).exit_code, 0);
    EXPECT_TRUE(netsh()["portproxy"].empty());
    EXPECT_TRUE(netsh()["firewall"].empty());

    // A rule of another address on another port keeps only its own port's firewall rule.
    test::write_file(host.state / "netsh.json", R"({"portproxy": [
        {"listenaddress": "0.0.0.0", "listenport": "8080", "connectaddress": "172.20.1.2", "connectport": "80"},
        {"listenaddress": "127.0.0.1", "listenport": "9090", "connectaddress": "172.20.1.3", "connectport": "90"}],
        "firewall": [{"name": "karv 8080", "dir": "in", "action": "allow", "protocol": "TCP", "localport": "8080"},
                     {"name": "karv 9090", "dir": "in", "action": "allow", "protocol": "TCP", "localport": "9090"}]})");
    ASSERT_EQ(karv({"forward", "remove", "8080"}).exit_code, 0);
    ASSERT_EQ(netsh()["portproxy"].size(), 1u);
    EXPECT_EQ(netsh()["portproxy"][0]["listenport"], "9090");
    ASSERT_EQ(netsh()["firewall"].size(), 1u);
    EXPECT_EQ(netsh()["firewall"][0]["name"], "karv 9090");

    // Without a firewall rule the batch holds the port-proxy delete alone: its "No rules match"
    // says nothing of a firewall rule, and the removal fails.
    test::write_file(host.state / "netsh.json", R"({"portproxy": [
        {"listenaddress": "0.0.0.0", "listenport": "8080", "connectaddress": "172.20.1.2", "connectport": "80"}],
        "firewall": []})");
    host.set_switch("netsh-portproxy-delete-no-match");
    auto refused = karv({"forward", "remove", "8080"});
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_EQ(refused.stderr_text, "error: could not remove the forwarding rule — No rules match "
                                   "the specified criteria.\n");
    EXPECT_EQ(netsh()["portproxy"].size(), 1u);
}

// A stored proxy password the store cannot give back may still be the user's: a save that
// changes something else (here a forward) goes on and leaves it exactly as it was.
TEST_F(CliHostTest, ASaveLeavesAStoredPasswordItCannotReadAsItWas) {
    auto credential = host.host / "karv-host" / "credentials" / "karv%2Fproxy.json";
    const struct {
        std::string damage;
        std::string text; // empty: a folder in the file's place
    } cases[] = {
        {"not JSON", "{not json"},
        {"truncated", "{\"target\": \"karv/proxy\", \"user\": \"ann\", \"secr"},
        {"no secret", "{\"target\": \"karv/proxy\", \"user\": \"ann\"}"},
        {"a folder", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damage);
        std::error_code ec;
        fs::remove_all(credential, ec);
        if (c.text.empty())
            fs::create_directories(credential);
        else
            test::write_file(credential, c.text);

        auto add = karv({"forward", "add", "dev", "8081"});
        EXPECT_EQ(add.exit_code, 0) << add.stderr_text;
        EXPECT_EQ(forwards()["8081"]["distro"], "dev");
        if (c.text.empty())
            EXPECT_TRUE(fs::is_directory(credential));
        else
            EXPECT_EQ(test::read_file(credential), c.text);
    }
}

// Windows Notepad may save settings.json with a UTF-8 byte-order mark: the file is read as it
// is, its forwards repaired and kept through the next save, and nothing is set aside.
TEST_F(CliHostTest, ASettingsFileWithAByteOrderMarkIsRead) {
    test::write_file(host.data_dir() / "settings.json",
                     "\xEF\xBB\xBF{\"proxy\": {\"enabled\": true, \"host\": \"proxy.corp\"},\r\n"
                     "\"directories\": {\"dev\": \"/srv/app\"},\r\n"
                     "\"forwards\": {\"8080\": {\"distro\": \"dev\", \"connect_port\": 80}}}\r\n");
    auto repair = karv({"forward", "repair"});
    EXPECT_EQ(repair.exit_code, 0) << repair.stderr_text;
    EXPECT_NE(repair.stdout_text.find("172.20.1.2:80"), std::string::npos) << repair.stdout_text;

    auto add = karv({"forward", "add", "dev", "8081"});
    ASSERT_EQ(add.exit_code, 0) << add.stderr_text;
    EXPECT_EQ(add.stdout_text.find("set aside"), std::string::npos) << add.stdout_text;
    EXPECT_FALSE(fs::exists(host.data_dir() / "settings.json.invalid"));
    // Written back as the program writes it, without the mark.
    EXPECT_TRUE(settings_text().starts_with("{\n")) << settings_text();
    auto saved = nlohmann::json::parse(settings_text());
    EXPECT_EQ(saved["forwards"], nlohmann::json::parse(R"({"8080": {"distro": "dev",
        "connect_port": 80}, "8081": {"distro": "dev", "connect_port": 8081}})"));
    EXPECT_EQ(saved["directories"], nlohmann::json::parse(R"({"dev": "/srv/app"})"));
    EXPECT_EQ(saved["proxy"]["host"], "proxy.corp");
}

TEST_F(CliHostTest, ForwardFailuresLeaveTheRecordAsItWas) {
    auto stopped = karv({"forward", "add", "old", "8080"});
    EXPECT_EQ(stopped.exit_code, 1);
    EXPECT_EQ(stopped.stderr_text, "error: old: not running — start it before publishing a port\n");
    EXPECT_EQ(prompts(), 0u);
    EXPECT_FALSE(fs::exists(host.data_dir() / "settings.json"));

    Settings s;
    s.forwards["9090"] = {"dev", 90};
    ASSERT_TRUE(save_settings(s).ok());
    host.set_switch("uac", "decline");
    auto declined = karv({"forward", "add", "dev", "9090"});
    EXPECT_EQ(declined.exit_code, 1);
    EXPECT_EQ(declined.stderr_text, "error: administrator permission was declined\n");
    EXPECT_EQ(forwards(),
              nlohmann::json::parse(R"({"9090": {"distro": "dev", "connect_port": 90}})"));
    host.clear_switch("uac");

    // Rules deleted outside the program: nothing is left to delete, so the record goes.
    auto missing = karv({"forward", "remove", "9090"});
    EXPECT_EQ(missing.exit_code, 0) << missing.stderr_text;
    EXPECT_EQ(missing.stdout_text, "removing the forward on port 9090 ...\n");
    EXPECT_EQ(prompts(), 1u) << "only the declined one";
    EXPECT_TRUE(forwards().empty());

    EXPECT_EQ(karv({"forward", "remove", "http"}).stderr_text, "error: http: not a port number\n");
}

TEST_F(CliHostTest, RepairSkipsWhatItCannotReachAndGoesOn) {
    EXPECT_EQ(karv({"forward", "repair"}).stdout_text, "No forwards to repair.\n");

    test::write_file(host.data_dir() / "settings.json", R"({"forwards": {
        "8080": {"distro": "dev", "connect_port": 80},
        "10022": {"distro": "old", "connect_port": 22},
        "abc": {"distro": "dev", "connect_port": 1},
        "7000": {"distro": "dev", "connect_port": 0}}})");
    std::string before = settings_text();
    auto repair = karv({"forward", "repair"});
    EXPECT_EQ(repair.exit_code, 0);
    EXPECT_EQ(repair.stderr_text,
              "skipped 10022: old: not running — start it before publishing a port\n"
              "skipped 7000: 0: not a port number\n"
              "skipped abc: abc: not a port number\n");
    EXPECT_EQ(repair.stdout_text, "forwarding 0.0.0.0:8080 -> 172.20.1.2:80 (administrator "
                                  "permission required) ...\nforwarding 0.0.0.0:8080 -> "
                                  "172.20.1.2:80\n");
    EXPECT_EQ(settings_text(), before); // the repair never writes the record

    // After WSL handed out a new address, the repair re-points the rule.
    test::write_distros(host, R"([{"name": "dev", "state": "Running", "ipv4": "172.20.7.7"},
                                  {"name": "old", "state": "Running", "ipv4": "172.20.1.3"}])");
    ASSERT_EQ(karv({"forward", "repair"}).exit_code, 0);
    auto rules = nlohmann::json::parse(test::read_file(host.state / "netsh.json"))["portproxy"];
    ASSERT_EQ(rules.size(), 2u);
    for (const auto& r : rules)
        EXPECT_EQ(r["connectaddress"], r["listenport"] == "8080" ? "172.20.7.7" : "172.20.1.3");

    host.set_switch("uac", "decline");
    auto declined = karv({"forward", "repair"});
    EXPECT_EQ(declined.exit_code, 1);
    EXPECT_EQ(declined.stderr_text, "error: administrator permission was declined\n");
    EXPECT_EQ(declined.stdout_text.find("8080"),
              std::string::npos); // 10022 came first and ended it
}

TEST_F(CliHostTest, UsbListAttachAndDetach) {
    EXPECT_EQ(karv({"usb", "list"}).stdout_text, "No USB devices.\n");
    test::write_file(host.state / "usbipd.json", R"j({"devices": [
        {"busid": "1-4", "vid_pid": "1a86:7523", "description": "Serial", "guid": null, "client": null},
        {"busid": "2-1", "vid_pid": "0781:5581", "description": "Disk", "guid": "8b0c", "client": "172.20.0.1"},
        {"busid": "2-2", "vid_pid": "0781:5582", "description": "Cam", "guid": "8b0d", "client": null}]})j");
    auto list = karv({"usb", "list"});
    EXPECT_EQ(list.stdout_text, "──────────────────────────────\n"
                                " Bus id   Device   State      \n"
                                "══════════════════════════════\n"
                                " 1-4      Serial   Not shared \n"
                                "──────────────────────────────\n"
                                " 2-1      Disk     Attached   \n"
                                "──────────────────────────────\n"
                                " 2-2      Cam      Shared     \n"
                                "──────────────────────────────\n");
    auto attach = karv({"usb", "attach", "-d", "dev", "1-4"});
    EXPECT_EQ(attach.exit_code, 0) << attach.stderr_text;
    EXPECT_EQ(prompts(), 1u);
    EXPECT_EQ(karv({"usb", "detach", "1-4"}).stdout_text, "1-4: detached\n");

    host.set_switch("usbipd-missing");
    auto missing = karv({"usb", "list"});
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_EQ(missing.stdout_text, "");
    EXPECT_EQ(missing.stderr_text, "error: usbipd-win is not installed — run `winget install "
                                   "--exact dorssel.usbipd-win` from an administrator terminal\n");
}

TEST_F(CliHostTest, TextFromOtherProgramsReachesTheConsoleWithoutControlCharacters) {
    const std::string hostile = "x\x1b]0;pwned\x07\x1b[2J\ry";
    const std::string shown = "x\uFFFD]0;pwned\uFFFD\uFFFD[2J\uFFFDy";
    test::write_file(host.state / "usbipd.json", nlohmann::json{{"devices",
                                                                 {{{"busid", "1-4"},
                                                                   {"vid_pid", "1a86:7523"},
                                                                   {"description", hostile},
                                                                   {"guid", nullptr},
                                                                   {"client", nullptr}}}}}
                                                     .dump());
    struct Case {
        std::vector<std::string> args;
        bool on_stderr;
        std::string line; // the line that shows the text
    };
    const Case cases[] = {
        {{"usb", "list"}, false, " 1-4      " + shown + "   Not shared \n"},    // a table
        {{"delete", hostile}, false, shown + ": not registered\n"},             // a report line
        {{"default", hostile}, true, "error: " + shown + ": not registered\n"}, // an error line
        {{"info", hostile}, false, " " + shown + "\n"},                         // the label block
        {{hostile}, true, "error: unrecognized subcommand '" + shown + "'\n"},  // the parser's
    };
    for (const auto& c : cases) {
        auto out = karv(c.args);
        const std::string& text = c.on_stderr ? out.stderr_text : out.stdout_text;
        EXPECT_NE(text.find(c.line), std::string::npos) << c.args[0] << "\n" << text;
        for (const std::string& stream : {out.stdout_text, out.stderr_text})
            for (char control : {'\x1b', '\x07', '\r'})
                EXPECT_EQ(stream.find(control), std::string::npos) << c.args[0] << "\n" << stream;
    }
}

TEST_F(CliHostTest, TaskAddListRunRemove) {
    EXPECT_EQ(karv({"task", "list"}).stdout_text, "No scheduled tasks.\n");
    auto add = karv({"task", "add", "nightly", "dev", "apt-get update", "--at", "09:00"});
    EXPECT_EQ(add.exit_code, 0) << add.stderr_text;
    EXPECT_EQ(add.stdout_text, "nightly: scheduled (daily at 09:00)\n");
    auto list = karv({"task", "list"});
    EXPECT_EQ(list.stdout_text,
              rule("─", 51) + " Name      Schedule   Next run              Status \n" +
                  rule("═", 51) + " nightly   DAILY      1/2/2025 9:00:00 AM   Ready  \n" +
                  rule("─", 51));
    EXPECT_EQ(karv({"task", "run", "nightly"}).stdout_text, "nightly: started\n");
    EXPECT_EQ(karv({"task", "remove", "nightly"}).stdout_text, "nightly: deleted\n");
    auto bad = karv({"task", "add", "nightly", "dev", "true", "--schedule", "yearly"});
    EXPECT_EQ(bad.exit_code, 1);
    EXPECT_EQ(bad.stderr_text,
              "error: YEARLY: not one of ONCE, MINUTE, HOURLY, DAILY, WEEKLY, ONSTART, ONLOGON\n");
}

// The proxy password goes into the credential store in this process and comes back out of it
// in the karv process that opens the terminal.
TEST_F(CliHostTest, TerminalGetsTheProxyWithThePasswordFromTheStore) {
    Settings s;
    s.proxy = {true, "proxy.corp", "3128", "ann", "p@ss:w;rd", ""};
    s.directories["dev"] = "/srv/app";
    ASSERT_TRUE(save_settings(s).ok());
    EXPECT_EQ(settings_text().find("p@ss"), std::string::npos);

    auto run = karv({"terminal", "dev"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.stdout_text, "");
    auto calls = test::wait_for_calls(host, "wt.exe");
    ASSERT_EQ(calls.size(), 1u);
    std::string url = "http://ann:p%40ss%3Aw%3Brd@proxy.corp:3128";
    // wsl.exe by the path the lookup finds, never a bare name the terminal would look for.
    auto wsl = platform::find_program("wsl.exe", std::nullopt);
    ASSERT_TRUE(wsl);
    EXPECT_EQ(calls[0], (Call{"wt.exe", "new-tab", "--title", "WSL: dev", wsl->string(), "-d",
                              "dev", "--cd", "/srv/app", "--", "bash", "-lc",
                              "export HTTP_PROXY=" + url + "\\; export http_proxy=" + url +
                                  "\\; export HTTPS_PROXY=" + url +
                                  "\\; export https_proxy=" + url + "\\; exec bash -l"}));
}

TEST_F(CliHostTest, OpenCodeAndGui) {
    auto open = karv({"open", "dev"});
    EXPECT_EQ(open.exit_code, 0);
    EXPECT_EQ(test::wait_for_calls(host, "explorer.exe"),
              (std::vector<Call>{{"explorer.exe", "\\\\wsl.localhost\\dev"}}));

    EXPECT_EQ(karv({"code", "dev"}).exit_code, 0);
    EXPECT_EQ(test::wait_for_calls(host, "code.exe"),
              (std::vector<Call>{{"code.exe", "--remote", "wsl+dev", "~"}}));
    auto ghost = karv({"code", "ghost"});
    EXPECT_EQ(ghost.exit_code, 1);
    EXPECT_EQ(ghost.stderr_text, "error: ghost: not registered\n");
}

// VS Code's launcher reads its arguments a second time, so a registered name that cmd would
// read as commands or redirections is refused, and nothing starts.
TEST_F(CliHostTest, CodeRefusesANameCmdWouldRunOrRedirect) {
    const std::vector<std::string> names = {"a&pwned", "a|pwned", "a\" & pwned & \"b",
                                            "a>x",     "a>>x",    "a<x"};
    auto distros = nlohmann::json::array();
    for (const auto& name : names)
        distros.push_back({{"name", name}, {"state", "Stopped"}});
    test::write_distros(host, distros.dump());
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        auto run = karv({"code", name});
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(run.stderr_text,
                  "error: " + name +
                      ": VS Code cannot be opened for a distribution whose name "
                      "holds any of \" & | < > ^ % ! ( ) or a control character\n");
    }
    for (const char* tool : {"cmd.exe", "code.exe", "pwned.exe", "wsl.exe"})
        EXPECT_TRUE(host.calls_of(tool).empty()) << tool;
}

// The saved start directory reaches code.cmd's second reading too: one that would bring in a
// variable's text there is refused, and nothing runs.
TEST_F(CliHostTest, CodeRefusesASavedStartDirectoryWithAVariable) {
    Settings s;
    s.directories["dev"] = "~/%KARVX%/sub";
    ASSERT_TRUE(save_settings(s).ok());
    host.set_env("KARVX", "x&pwned&");
    auto run = karv({"code", "dev"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.stderr_text, "error: ~/%KARVX%/sub: VS Code cannot be opened in a directory "
                               "whose name holds any of \" & | < > ^ % !\n");
    EXPECT_TRUE(host.calls().empty()) << host.calls().front().front();
}

// Without a display the window cannot open: the run ends at once with the reason, and nothing
// was asked of WSL (no worker, no job).
TEST_F(CliHostTest, GuiWithoutADisplayEndsWithTheReason) {
    host.set_env("DISPLAY", std::nullopt);
    host.set_env("WAYLAND_DISPLAY", std::nullopt);
    auto gui = karv({"gui"});
    EXPECT_EQ(gui.exit_code, 1);
    EXPECT_TRUE(gui.stderr_text.starts_with("error: cannot open a window")) << gui.stderr_text;
    EXPECT_EQ(gui.stdout_text, "");
    EXPECT_TRUE(host.calls_of("wsl.exe").empty());
}

} // namespace
} // namespace karv
