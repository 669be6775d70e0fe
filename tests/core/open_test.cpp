#include "core/elevation/command_line.hpp"
#include "core/host_capture.hpp"
#include "core/open/open.hpp"
#include "core/platform/program_lookup.hpp"
#include "core/process/runner.hpp"
#include "support/fake_host.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace karv {
namespace {

using test::FakeHost;
using Call = std::vector<std::string>;

TEST(OpenPaths, UncPathOfAPlaceInsideADistribution) {
    EXPECT_EQ(unc_path("dev", ""), "\\\\wsl.localhost\\dev");
    EXPECT_EQ(unc_path("dev", "/"), "\\\\wsl.localhost\\dev");
    EXPECT_EQ(unc_path("dev", "//home/me/src//"), "\\\\wsl.localhost\\dev\\home\\me\\src");
    EXPECT_EQ(unc_path("dev", "a\\b/c"), "\\\\wsl.localhost\\dev\\a\\b\\c");
}

// The export line must give bash back every value exactly: run it in a real shell.
TEST(OpenPaths, ExportLineGivesTheShellEveryValueUnchanged) {
#ifdef _WIN32
    GTEST_SKIP() << "needs a POSIX shell";
#endif
    platform::EnvList exports{{"A", "plain-1.2:3@x/y%z"},
                              {"B", "two words"},
                              {"C", "it's"},
                              {"D", ""},
                              {"E", "$HOME `id` \\ \"q\" ; & | * ~"},
                              {"F", "ü\ttab"},
                              {"G", std::string("nul\0cut", 7)}};
    std::string line = export_line(exports);
    EXPECT_EQ(line.substr(0, 30), "export A=plain-1.2:3@x/y%z; ex");
    ASSERT_EQ(line.substr(line.size() - 12), "exec bash -l");
    std::string script = line.substr(0, line.size() - 12) +
                         "printf '[%s]' \"$A\" \"$B\" \"$C\" \"$D\" \"$E\" \"$F\" \"$G\"";
    auto run = run_captured({"/bin/sh", "-c", script});
    ASSERT_TRUE(run.ok());
    EXPECT_EQ(run->stdout_text,
              "[plain-1.2:3@x/y%z][two words][it's][][$HOME `id` \\ \"q\" ; & | * ~][ü\ttab][]");
}

// Where the program lookup finds a program: every program is named by it, never by a bare name
// that cmd or a terminal would look for in the current folder first.
std::string fake_tool(const std::string& name) {
    auto found = platform::find_program(name, std::nullopt);
    return found ? found->string() : "<" + name + " not found>";
}

class OpenTest : public ::testing::Test {
  protected:
    FakeHost host;
    void SetUp() override { test::write_distros(host, R"([{"name": "dev", "state": "Stopped"}])"); }
};

TEST_F(OpenTest, ExplorerOpensEvenANameThatIsNotRegistered) {
    ASSERT_TRUE(open_in_explorer("ghost", "/etc/").ok());
    EXPECT_EQ(test::wait_for_calls(host, "explorer.exe"),
              (std::vector<Call>{{"explorer.exe", "\\\\wsl.localhost\\ghost\\etc"}}));
    EXPECT_TRUE(host.calls_of("wsl.exe").empty());
}

TEST_F(OpenTest, TerminalThroughWindowsTerminalWithAndWithoutExports) {
    ASSERT_TRUE(open_terminal("dev", "~", {}).ok());
    auto calls = test::wait_for_calls(host, "wt.exe");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], (Call{"wt.exe", "new-tab", "--title", "WSL: dev", fake_tool("wsl.exe"),
                              "-d", "dev", "--cd", "~"}));

    // Windows Terminal splits its command line at every ';', so each one goes as "\;".
    ASSERT_TRUE(
        open_terminal("dev", "/srv/a;b", {{"HTTP_PROXY", "http://h:1"}, {"X", "a b"}}).ok());
    calls = test::wait_for_calls(host, "wt.exe", 2);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1], (Call{"wt.exe", "new-tab", "--title", "WSL: dev", fake_tool("wsl.exe"),
                              "-d", "dev", "--cd", "/srv/a\\;b", "--", "bash", "-lc",
                              "export HTTP_PROXY=http://h:1\\; export X='a b'\\; exec bash -l"}));
}

TEST_F(OpenTest, WithoutWindowsTerminalCmdStartsWslWithExactlyTheArguments) {
    host.without_wt();
    // Values that cmd would act on if they reached it bare.
    std::string dir = "/srv/x\" & calc & \"%PATH%";
    std::string proxy = "http://u:%40%25PATH%25@h:1";
    ASSERT_TRUE(open_terminal("dev", dir, {{"HTTP_PROXY", proxy}}).ok());
    auto starts = test::wait_for_calls(host, "cmd.exe");
    ASSERT_EQ(starts.size(), 1u);
    // `start` takes its first double-quoted word as the new window's title.
    ASSERT_EQ(starts[0].size(), 2u);
    EXPECT_TRUE(starts[0][1].starts_with("/d /v:off /s /c \"start ^\"WSL: dev^\" " +
                                         fake_tool("wsl.exe") + " -d dev --cd "))
        << starts[0][1];
    EXPECT_TRUE(starts[0][1].ends_with(" exec bash -l^\"\"")) << starts[0][1];
    auto shells = test::wait_for_calls(host, "wsl.exe", 2); // the registration check, the shell
    ASSERT_EQ(shells.size(), 2u);
    EXPECT_EQ(shells[1], (Call{"wsl.exe", "-d", "dev", "--cd", dir, "--", "bash", "-lc",
                               "export HTTP_PROXY=" + proxy + "; exec bash -l"}));
    EXPECT_TRUE(host.logged_text().empty())
        << host.logged_text().front(); // cmd complained of nothing
}

TEST_F(OpenTest, AFolderNamedWtExeIsNotWindowsTerminal) {
    std::filesystem::create_directories(host.root / "bin" / "wt.exe");
    host.without_wt();
    std::string sep(1, platform::lookup::path_separator());
    host.set_env("PATH", (host.root / "bin").string() + sep + *platform::get_env("PATH"));
    EXPECT_FALSE(windows_terminal_on_path());
    test::write_file(host.root / "bin2" / "wt.exe", "");
    host.set_env("PATH",
                 "\"" + (host.root / "bin2").string() + "\"" + sep + *platform::get_env("PATH"));
    EXPECT_TRUE(windows_terminal_on_path());
}

TEST_F(OpenTest, CodeOpensTheRemoteThroughCmd) {
    ASSERT_TRUE(open_in_code("dev", "/home/me/my (new) work").ok());
    auto calls = test::wait_for_calls(host, "code.exe");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], (Call{"code.exe", "--remote", "wsl+dev", "/home/me/my (new) work"}));
    // cmd runs the line without AutoRun commands or "!" expansion, and "/s" takes off only the
    // pair of quotes around it.
    auto shells = host.calls_of("cmd.exe");
    ASSERT_EQ(shells.size(), 1u);
    ASSERT_EQ(shells[0].size(), 2u);
    EXPECT_TRUE(shells[0][1].starts_with("/d /v:off /s /c \"" + fake_tool("code.cmd") +
                                         " --remote wsl+dev ^\"/home/"))
        << shells[0][1];
    EXPECT_TRUE(shells[0][1].ends_with("^\"\"")) << shells[0][1];
}

// code.cmd reads its arguments once more, unquoted where they hold no blank: each of these
// would start a command, redirect, escape or bring in a variable's text there.
TEST_F(OpenTest, CodeRefusesAStartDirectoryCmdWouldReadAsCommandsBeforeAnythingRuns) {
    for (std::string directory : {"/srv/a\"b", "/srv/x&calc", "/srv/x|calc", "/srv/x<in",
                                  "/srv/x>out", "/srv/x^y", "~/%KARVX%/sub", "~/!KARVX!/sub"}) {
        SCOPED_TRACE(directory);
        auto refused = open_in_code("dev", directory);
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error().text(), directory + ": VS Code cannot be opened in a directory "
                                                      "whose name holds any of \" & | < > ^ % !");
    }
    EXPECT_TRUE(host.calls().empty()) << host.calls().front().front();
}

// Names WSL may hold that code.cmd's second reading would act on.
const std::vector<std::string> kHostileCodeNames = {"a&pwned",
                                                    "a|pwned",
                                                    "a\" & pwned & \"b",
                                                    "a>x",
                                                    "a>>x",
                                                    "a<x",
                                                    "a^b",
                                                    "a%PATH%b",
                                                    "a!x!b",
                                                    "a(b)",
                                                    "a\x01pwned",
                                                    "a\tb",
                                                    "a\x7f"
                                                    "b"};

// Without the check, a hostile name does start a program through the simulated launcher, as
// it does through VS Code's own.
TEST_F(OpenTest, TheSimulatedLauncherReadsTheNameASecondTime) {
    for (std::string name : {"a&pwned", "a|pwned", "a\" & pwned & \"b"}) {
        SCOPED_TRACE(name);
        std::filesystem::remove(host.state / "calls.log");
        auto line =
            cmd_command_line({"code", "--remote", "wsl+" + name, "~"}, CmdContext::CommandLine);
        ASSERT_TRUE(line.ok());
        host.set_env("KARV_HOST_COMMAND_LINE", "/d /v:off /s /c \"" + *line + "\"");
        host.run_tool("cmd.exe", {"(line given in the environment)"});
        EXPECT_EQ(host.calls_of("pwned.exe").size(), 1u);
    }
}

TEST_F(OpenTest, CodeRefusesANameCmdWouldReadAsCommandsBeforeAnythingRuns) {
    auto distros = nlohmann::json::array();
    for (const auto& name : kHostileCodeNames)
        distros.push_back({{"name", name}, {"state", "Stopped"}});
    test::write_distros(host, distros.dump());
    for (const auto& name : kHostileCodeNames) {
        SCOPED_TRACE(name);
        auto refused = open_in_code(name, "~");
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error().text(),
                  name + ": VS Code cannot be opened for a distribution whose name holds any of "
                         "\" & | < > ^ % ! ( ) or a control character");
    }
    EXPECT_TRUE(host.calls().empty()) << host.calls().front().front();
    // A name with blanks, dots and other punctuation cmd leaves alone still opens.
    test::write_distros(host, R"([{"name": "Ubuntu 24.04 [old], #2", "state": "Stopped"}])");
    ASSERT_TRUE(open_in_code("Ubuntu 24.04 [old], #2", "~").ok());
    EXPECT_EQ(test::wait_for_calls(host, "code.exe"),
              (std::vector<Call>{{"code.exe", "--remote", "wsl+Ubuntu 24.04 [old], #2", "~"}}));
}

// VS Code's launcher is code.cmd and nothing else: with none on PATH, a program named `code`
// there (an editor of another make, a planted one) is not started in its place.
TEST_F(OpenTest, WithoutCodeCmdNothingStarts) {
    auto tools = host.root / "tools";
    std::filesystem::create_directories(tools);
    for (const auto& entry : std::filesystem::directory_iterator(KARV_FAKEBIN_DIR))
        if (entry.path().filename() != "code.cmd")
            std::filesystem::create_symlink(entry.path(), tools / entry.path().filename());
    for (const char* name : {"code.exe", "code"})
        std::filesystem::create_symlink(KARV_FAKEHOST_EXE, tools / name);
    host.set_env("PATH", tools.string());

    auto code = open_in_code("dev", "~");
    EXPECT_EQ(code.ok() ? "<started>" : code.error().text(), "code.cmd not found");
    for (const char* tool : {"cmd.exe", "code.exe"})
        EXPECT_TRUE(host.calls_of(tool).empty()) << tool;
}

TEST_F(OpenTest, TerminalAndCodeRefuseANameThatIsNotRegistered) {
    auto terminal = open_terminal("ghost", "~", {});
    ASSERT_FALSE(terminal.ok());
    EXPECT_EQ(terminal.error().text(), "ghost: not registered");
    auto code = open_in_code("Dev", "~");
    ASSERT_FALSE(code.ok());
    EXPECT_EQ(code.error().text(), "Dev: not registered");
    for (const char* tool : {"wt.exe", "cmd.exe", "code.exe"})
        EXPECT_TRUE(host.calls_of(tool).empty()) << tool;
}

} // namespace
} // namespace karv
