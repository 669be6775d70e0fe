#include "core/elevation/command_line.hpp"
#include "core/elevation/elevated_batch.hpp"
#include "core/platform/elevation.hpp"
#include "core/process/failure_text.hpp"
#include "core/text/path_text.hpp"
#include "support/fake_host.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace karv {
namespace {

namespace fs = std::filesystem;

// What a program is given, as the simulated echoargs tool logs it.
Args echoargs(std::vector<std::string> args) {
    Args argv{KARV_FAKEHOST_EXE, "echoargs"};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

std::vector<std::string> logged_args(const test::FakeHost& host, std::size_t index = 0) {
    auto calls = host.calls_of("echoargs.exe");
    if (index >= calls.size())
        return {"<no call>"};
    return {calls[index].begin() + 1, calls[index].end()};
}

std::vector<std::string> leftovers(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    return names;
}

TEST(QuoteCommandLine, QuotesOnlyWhatTheRuntimeWouldSplit) {
    struct Case {
        std::vector<std::string> elements;
        std::string expected;
    };
    const Case cases[] = {
        {{"wsl.exe", "--mount", "\\\\.\\PHYSICALDRIVE2"}, "wsl.exe --mount \\\\.\\PHYSICALDRIVE2"},
        {{""}, "\"\""},
        {{"a b\\"}, "\"a b\\\\\""},
        {{"a\"b"}, "a\\\"b"},
        {{"a\\\"b"}, "a\\\\\\\"b"},
        {{"tab\there", "x"}, "\"tab\there\" x"},
        {{"C:\\dir\\"}, "C:\\dir\\"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(quote_command_line(c.elements), c.expected) << c.expected;
}

TEST(QuoteCommandLine, WideTextEndsInOneZeroUnit) {
    EXPECT_EQ(to_wide("a\xc3\xa9"), (std::u16string{u'a', u'\u00e9', u'\0'}));
    EXPECT_EQ(to_wide("\xf0\x9f\x98\x80"), (std::u16string{0xD83D, 0xDE00, 0}));
    EXPECT_EQ(to_wide(""), std::u16string(1, u'\0'));
}

// The arguments that could change what a line of cmd does, or that cmd would alter.
const std::vector<std::string> hostile = {
    "D:\\R&D\\wsl", "x&calc.vhdx", "100%",     "%PATH%", "%%",
    "a\"b",         "\"",          "a b",      "",       "^",
    "a^^b",         "(x)",         "<in",      ">out",   "p|q",
    "!PATH!",       "trail\\",     "sp ace\\", "\\\\\"", "x y & z"};

TEST(CmdCommandLine, EveryArgumentReachesTheProgramUnchangedFromABatchFile) {
    test::FakeHost host;
    fs::path log = host.root / "out.log";
    auto script = batch_script({{echoargs(hostile)}, {echoargs({"second"})}}, log);
    ASSERT_TRUE(script.ok()) << script.error().text();
    test::write_file(host.root / "run.cmd", *script);

    auto out = host.run_tool("cmd.exe", {"/c", (host.root / "run.cmd").string()});
    EXPECT_EQ(out.exit_code, 0) << out.stderr_text;
    EXPECT_EQ(logged_args(host, 0), hostile);
    EXPECT_EQ(logged_args(host, 1), std::vector<std::string>{"second"});
    EXPECT_FALSE(fs::exists(host.root / "out")); // ">out" redirected nothing
}

TEST(CmdCommandLine, EveryArgumentReachesTheProgramUnchangedFromACommandLine) {
    test::FakeHost host;
    host.set_env("PATH", std::string(KARV_FAKEBIN_DIR) + ":/usr/bin:/bin");
    auto line = cmd_command_line(echoargs(hostile), CmdContext::CommandLine);
    ASSERT_TRUE(line.ok());
    host.set_env("KARV_HOST_COMMAND_LINE", "/c " + *line);
    auto out = host.run_tool("cmd.exe", {"/c", "(line given in the environment)"});
    EXPECT_EQ(out.exit_code, 0) << out.stderr_text;
    EXPECT_EQ(logged_args(host), hostile);
}

TEST(CmdCommandLine, LineBreaksAndNulCannotBeCarried) {
    for (const std::string& bad :
         {std::string("a\rb"), std::string("a\nb"), std::string("a\0b", 3)}) {
        auto line = cmd_command_line({"wsl.exe", "ok", bad}, CmdContext::BatchFile);
        ASSERT_FALSE(line.ok());
        EXPECT_EQ(line.error().text(),
                  "wsl.exe: an argument holds a line break or NUL, which cmd.exe cannot pass on");
    }
    EXPECT_EQ(cmd_command_line({}, CmdContext::BatchFile).error().text(), "nothing to run");
}

TEST(CmdScriptParameters, KeepThePathQuotedAndEveryPercentOutsideTheQuotes) {
    EXPECT_EQ(cmd_script_parameters("C:\\Users\\R&D x\\Temp\\karv-AbC123\\karv.cmd"),
              "/d /v:off /s /c \"\"C:\\Users\\R&D x\\Temp\\karv-AbC123\\karv.cmd\"\"");
    EXPECT_EQ(cmd_script_parameters("C:\\%TEMP%\\k.cmd"),
              "/d /v:off /s /c \"\"C:\\\"%\"TEMP\"%\"\\k.cmd\"\"");
}

TEST(BatchScript, OneCommandIsTheCommandAndTheLogRedirection) {
    fs::path log = fs::path("/tmp/karv-mount-Ab3dE9") / "karv-mount.log";
    auto script = batch_script({{{"wsl.exe", "--mount", "\\\\.\\PHYSICALDRIVE2"}}}, log);
    ASSERT_TRUE(script.ok());
    EXPECT_EQ(*script, "@echo off\r\n"
                       "set ERRORLEVEL=\r\n"
                       "wsl.exe --mount \\\\.\\PHYSICALDRIVE2 >> \"" +
                           (log.parent_path() / "karv-mount.1.log").string() + "\" 2>&1\r\n");
}

TEST(BatchScript, SeveralCommandsKeepTheFirstFailureThatMatters) {
    fs::path log = "/tmp/k-1/karv.log";
    auto script = batch_script({{{"netsh", "delete", "old"}, true, true},
                                {{"netsh", "add", "a b"}},
                                {{"netsh", "add", "c"}}},
                               log);
    ASSERT_TRUE(script.ok());
    auto redirect = [](int n) {
        return " >> \"/tmp/k-1/karv." + std::to_string(n) + ".log\" 2>&1\r\n";
    };
    auto check = [](int n) {
        return "if %ERRORLEVEL% neq 0 if %karv_status% equ 0 set karv_status=%ERRORLEVEL%& "
               "echo.>\"/tmp/k-1/karv." +
               std::to_string(n) + ".failed\"\r\n";
    };
    EXPECT_EQ(*script, "@echo off\r\n"
                       "set ERRORLEVEL=\r\n"
                       "set karv_status=0\r\n"
                       "netsh delete old >nul 2>&1\r\n"
                       "netsh add ^\"a b^\"" +
                           redirect(2) + check(2) + "netsh add c" + redirect(3) + check(3) +
                           "exit %karv_status%\r\n");

    // All or nothing: nothing runs after a failure, and the undo commands run only then.
    auto undoing = batch_script({{{"netsh", "add", "c"}}}, log, {{"netsh", "delete", "c"}});
    ASSERT_TRUE(undoing.ok());
    EXPECT_EQ(*undoing, "@echo off\r\n"
                        "set ERRORLEVEL=\r\n"
                        "set karv_status=0\r\n"
                        "if %karv_status% equ 0 netsh add c" +
                            redirect(1) + check(1) +
                            "if %karv_status% neq 0 netsh delete c >nul 2>&1\r\n"
                            "exit %karv_status%\r\n");
}

// cmd reads an environment variable named ERRORLEVEL in place of the last exit code, and the
// elevated cmd.exe gets the user's own variables (what "setx" wrote). None of the user's
// variables decides the batch: the failing command still fails it, nothing of a value runs, and
// all or nothing still undoes. One batch is read as UTF-8 behind its probe.
TEST(BatchScript, TheUsersVariablesDecideNothing) {
    const struct {
        std::string name, value;
    } variables[] = {
        {"ERRORLEVEL", "1 neq 0 pwned&rem"},  {"ERRORLEVEL", "0"},  {"errorlevel", "0"},
        {"karv_status", "1 neq 0 pwned&rem"}, {"karv_status", "0"}, {"karv_probe", "x"},
    };
    for (const auto& variable : variables) {
        SCOPED_TRACE(variable.name + "=" + variable.value);
        test::FakeHost host;
        host.set_env(variable.name, variable.value);
        fs::path log = host.root / "karv.log";
        auto chcp = program_path("chcp.com");
        ASSERT_TRUE(chcp.ok()) << chcp.error().text();
        auto run = [&](const std::vector<BatchCommand>& commands, const std::vector<Args>& undo) {
            auto script = batch_script(commands, log, undo);
            EXPECT_TRUE(script.ok());
            auto bytes = batch_file_bytes(script.ok() ? *script : std::string(), 437, *chcp);
            EXPECT_TRUE(bytes.ok());
            test::write_file(host.root / "run.cmd", bytes.ok() ? *bytes : std::string());
            return host.run_tool("cmd.exe", {"/c", (host.root / "run.cmd").string()}).exit_code;
        };
        EXPECT_EQ(run({{echoargs({"--exit=3"})}, {echoargs({"\u65e5", "ok"})}}, {}), 3);
        EXPECT_EQ(run({{echoargs({"a"})}, {echoargs({"--exit=4"})}, {echoargs({"never"})}},
                      {echoargs({"undo"})}),
                  4);
        std::vector<std::vector<std::string>> ran;
        for (const auto& call : host.calls_of("echoargs.exe"))
            ran.emplace_back(call.begin() + 1, call.end());
        EXPECT_EQ(ran, (std::vector<std::vector<std::string>>{
                           {"--exit=3"}, {"\u65e5", "ok"}, {"a"}, {"--exit=4"}, {"undo"}}));
        EXPECT_TRUE(host.calls_of("pwned.exe").empty());
    }
}

TEST(RunElevated, ApprovedBatchReturnsTheLogAndLeavesNothingBehind) {
    test::FakeHost host;
    auto out = run_elevated("karv-test", {{echoargs({"one", "two words"})},
                                          {{"cmd.exe", "/c", "echo to stderr 1>&2"}}});
    ASSERT_TRUE(out.ok()) << out.error().text();
    EXPECT_EQ(out->exit_code, 0);
    EXPECT_EQ(out->stdout_text, "[one]\r\n[two words]\r\nto stderr \r\n");
    EXPECT_EQ(out->stderr_text, "");
    EXPECT_EQ(host.calls_of("uac.exe").size(), 1u);
    EXPECT_TRUE(leftovers(host.temp).empty());
}

TEST(RunElevated, ExitsWithTheFirstFailureThatMattersAfterRunningEverything) {
    test::FakeHost host;
    auto out = run_elevated("karv-test", {{echoargs({"--exit=4"}), true},
                                          {echoargs({"--exit=3"})},
                                          {echoargs({"ok"})},
                                          {echoargs({"--exit=5"})}});
    ASSERT_TRUE(out.ok()) << out.error().text();
    EXPECT_EQ(out->exit_code, 3);
    EXPECT_EQ(out->stdout_text, "[--exit=4]\r\n[--exit=3]\r\n[ok]\r\n[--exit=5]\r\n");
    EXPECT_EQ(host.calls_of("echoargs.exe").size(), 4u);
    // The reason is the failing command's own output, not the first line of everything.
    EXPECT_EQ(out->stderr_text, "[--exit=3]\r\n");
    EXPECT_EQ(error_head(*out), "[--exit=3]");

    auto harmless = run_elevated("karv-test", {{echoargs({"--exit=4"}), true}, {echoargs({})}});
    ASSERT_TRUE(harmless.ok());
    EXPECT_EQ(harmless->exit_code, 0);
    EXPECT_EQ(harmless->stderr_text, "");
}

TEST(RunElevated, AllOrNothingStopsAtTheFirstFailureAndUndoes) {
    test::FakeHost host;
    auto out = run_elevated(
        "karv-test", {{echoargs({"first"})}, {echoargs({"--exit=7"})}, {echoargs({"never"})}},
        {echoargs({"undo", "--exit=2"}), echoargs({"undo too"})});
    ASSERT_TRUE(out.ok()) << out.error().text();
    EXPECT_EQ(out->exit_code, 7);
    EXPECT_EQ(out->stderr_text, "[--exit=7]\r\n");
    std::vector<std::vector<std::string>> ran;
    for (const auto& call : host.calls_of("echoargs.exe"))
        ran.emplace_back(call.begin() + 1, call.end());
    EXPECT_EQ(ran, (std::vector<std::vector<std::string>>{
                       {"first"}, {"--exit=7"}, {"undo", "--exit=2"}, {"undo too"}}));
    EXPECT_TRUE(leftovers(host.temp).empty());

    auto fine =
        run_elevated("karv-test", {{echoargs({"a"})}, {echoargs({"b"})}}, {echoargs({"undo"})});
    ASSERT_TRUE(fine.ok());
    EXPECT_EQ(fine->exit_code, 0);
    EXPECT_EQ(fine->stdout_text, "[a]\r\n[b]\r\n");
    EXPECT_EQ(host.calls_of("echoargs.exe").size(), 6u) << "no undo after success";
}

// A user's temporary folder may hold characters cmd reads as its own (a user named "R&D"):
// the script must still run, once, with its commands' arguments unchanged.
TEST(RunElevated, RunsFromATemporaryFolderHoldingCmdCharacters) {
    for (const std::string folder :
         {"R&D", "R&D x", "a b(1)", "100%", "%PATH%", "x^y", "p|q", "%%a% b%", "!x!"}) {
        test::FakeHost host;
        auto temp = host.root / folder;
        fs::create_directories(temp);
        for (const char* name : {"TMP", "TEMP", "TMPDIR"})
            host.set_env(name, temp.string());

        auto out = run_elevated("karv-test", {{echoargs({"a&b", "c d"})}});
        ASSERT_TRUE(out.ok()) << folder << ": " << out.error().text();
        EXPECT_EQ(out->exit_code, 0) << folder;
        EXPECT_EQ(out->stdout_text, "[a&b]\r\n[c d]\r\n") << folder;
        EXPECT_EQ(host.calls_of("echoargs.exe").size(), 1u) << folder;
        EXPECT_TRUE(leftovers(temp).empty()) << folder;
    }
}

// "José Müller", "Zoë Ørsted", "日本語", "Клавиатура".
const std::string jose = "Jos\u00e9 M\u00fcller";
const std::string zoe = "Zo\u00eb \u00d8rsted";
const std::string japanese = "\u65e5\u672c\u8a9e";
const std::string cyrillic = "\u041a\u043b\u0430\u0432\u0438\u0430\u0442\u0443\u0440\u0430";

TEST(BatchFile, InTheOemCodePageWhenEverythingFitsElseUtf8BehindChcp) {
    struct Case {
        unsigned code_page;
        std::string name;
        std::string bytes; // empty: UTF-8 behind chcp 65001
    };
    const Case cases[] = {
        {437, jose, "Jos\x82 M\x81ller"},
        {850, zoe, "Zo\x89 \x9Drsted"},
        {437, zoe, ""},      // no "Ø" in 437
        {850, "\u011b", ""}, // "ě": no look-alike "e" stands in
        {437, japanese, ""},
        {932, japanese, "\x93\xFA\x96\x7B\x8C\xEA"},
        {866, cyrillic, "\x8A\xAB\xA0\xA2\xA8\xA0\xE2\xE3\xE0\xA0"},
        {437, "plain", "plain"},
    };
    // Before the first line of the commands: switch with the system's chcp.com, then stop unless
    // the probe "一" reads as the one character it is in UTF-8. Nothing else before the decision
    // is beyond ASCII.
    const std::string chcp = "C:\\Windows\\system32\\chcp.com";
    const std::string check = "C:\\Windows\\system32\\chcp.com 65001 >nul\r\n"
                              "set karv_probe=\xE4\xB8\x80\r\n"
                              "if not \"%karv_probe:~1%\"==\"\" exit 86\r\n";
    for (const auto& c : cases) {
        std::string script = "@echo off\r\nwsl.exe --move \"C:\\" + c.name + "\"\r\n";
        std::string expected =
            c.bytes.empty() ? "@echo off\r\n" + check + "wsl.exe --move \"C:\\" + c.name + "\"\r\n"
                            : "@echo off\r\nwsl.exe --move \"C:\\" + c.bytes + "\"\r\n";
        auto bytes = batch_file_bytes(script, c.code_page, chcp);
        EXPECT_EQ(bytes.ok() ? *bytes : bytes.error().text(), expected)
            << c.code_page << " " << c.name;
    }
    // A system whose OEM code page is UTF-8 reads the script as it is.
    std::string utf8 = "@echo off\r\nx " + japanese + "\r\n";
    auto bytes = batch_file_bytes(utf8, 65001, chcp);
    EXPECT_EQ(bytes.ok() ? *bytes : bytes.error().text(), utf8);
}

// The simulated cmd reads a batch as a console does: in the OEM code page until a chcp line.
TEST(BatchFile, CmdReadsTheOemCodePageUntilChcp) {
    test::FakeHost host;
    auto run = [&](const std::string& script) {
        test::write_file(host.root / "run.cmd", script);
        auto out = host.run_tool("cmd.exe", {"/c", (host.root / "run.cmd").string()});
        EXPECT_EQ(out.exit_code, 0) << out.stderr_text;
    };
    auto line = *cmd_command_line(echoargs({jose}), CmdContext::BatchFile) + "\r\n";
    run("@echo off\r\n" + line);
    // UTF-8 read as 437: what Wine's cmd made of the profile folder.
    EXPECT_EQ(logged_args(host, 0), std::vector<std::string>{"Jos\u251c\u2310 M\u251c\u255dller"});
    run("@echo off\r\nchcp 65001 >nul\r\n" + line);
    EXPECT_EQ(logged_args(host, 1), std::vector<std::string>{jose});
}

// Whatever the system's OEM code page, an argument reaches the program as written: in that code
// page when it fits, in UTF-8 behind chcp 65001 when it does not. The temporary folder is named
// beyond ASCII, and beyond 437, too.
TEST(RunElevated, ReadsPathsAndArgumentsBeyondAsciiAsWritten) {
    for (unsigned oem : {437u, 850u, 932u}) {
        test::FakeHost host;
        test::write_file(host.host / "karv-host" / "oem-codepage", std::to_string(oem));
        auto temp = host.root / path_from_utf8(zoe);
        fs::create_directories(temp);
        for (const char* name : {"TMP", "TEMP", "TMPDIR"})
            host.set_env(name, temp.string());

        const std::vector<std::string> args = {"caf\u00e9", jose, zoe, japanese, cyrillic, "x"};
        for (const auto& arg : args) {
            auto out = run_elevated("karv-test", {{echoargs({arg, "x"})}});
            ASSERT_TRUE(out.ok()) << out.error().text();
            EXPECT_EQ(out->exit_code, 0) << oem << " " << arg;
            EXPECT_EQ(out->stdout_text, "[" + arg + "]\r\n[x]\r\n") << oem << " " << arg;
        }
        std::vector<std::string> first_args;
        for (const auto& call : host.calls_of("echoargs.exe"))
            first_args.push_back(call.at(1));
        EXPECT_EQ(first_args, args) << oem;
        EXPECT_TRUE(leftovers(temp).empty());
    }
}

// A cmd.exe that cannot switch to UTF-8 would read the UTF-8 batch in the OEM code page; in 932
// the trail byte after "ぁ" swallows the "^" that escapes "&", and "pwned" would run elevated.
// The batch stops before its first command, whether chcp refuses or says yes and the batch is
// still read in 932.
TEST(RunElevated, ABatchThatCannotSwitchToUtf8RunsNothing) {
    const std::string hostile = "\U0001F600\u3041&pwned";
    for (const char* fault : {"refuse", "stay"}) {
        SCOPED_TRACE(fault);
        test::FakeHost host;
        test::write_file(host.host / "karv-host" / "oem-codepage", "932");
        host.set_switch("chcp", fault);
        auto out = run_elevated("karv-test", {{{"usbipd", "bind", "--busid", "1-4"}},
                                              {{"wsl.exe", "--manage", hostile, "--move", "x"}}});
        EXPECT_EQ(out.ok() ? "<ran>" : out.error().text(),
                  "nothing was run: cmd.exe did not read the batch as UTF-8 (code page 65001), "
                  "and code page 932 cannot hold the text of its commands");
        EXPECT_EQ(host.calls_of("cmd.exe").size(), 1u);
        for (const char* tool : {"pwned.exe", "usbipd.exe", "wsl.exe"})
            EXPECT_TRUE(host.calls_of(tool).empty()) << tool;
        EXPECT_TRUE(leftovers(host.temp).empty());
    }
}

// Read in 932, the trail byte of "予" swallows the first "%" of the "%%" that stands for the
// temporary folder's "%": a variable that the folder names would be expanded in the line, and
// what it holds would run elevated. Nothing of the batch names that folder before the probe has
// decided, so nothing runs, whatever the variable holds, and the reason is the code page.
TEST(RunElevated, ATemporaryFolderCmdWouldMisreadRunsNothing) {
    const fs::path folder = path_from_utf8("\u5c71\u7530/T \u00e9\u4e88%USERPROFILE%");
    for (const char* fault : {"refuse", "stay"})
        for (const char* profile : {"x\"&pwned&\"", "x"}) {
            SCOPED_TRACE(std::string(fault) + " " + profile);
            test::FakeHost host;
            test::write_file(host.host / "karv-host" / "oem-codepage", "932");
            host.set_switch("chcp", fault);
            auto temp = host.root / folder;
            fs::create_directories(temp);
            for (const char* name : {"TMP", "TEMP", "TMPDIR"})
                host.set_env(name, temp.string());
            host.set_env("USERPROFILE", profile);

            auto out = run_elevated("karv-test", {{echoargs({"a"})}, {echoargs({"b"})}});
            EXPECT_EQ(out.ok() ? "<ran>" : out.error().text(),
                      "nothing was run: cmd.exe did not read the batch as UTF-8 (code page "
                      "65001), and code page 932 cannot hold the text of its commands");
            for (const char* tool : {"pwned.exe", "echoargs.exe"})
                EXPECT_TRUE(host.calls_of(tool).empty()) << tool;
            EXPECT_TRUE(leftovers(temp).empty());
        }
}

// A cmd.exe that ends with 0 without having run the batch's lines (as Wine's does with a line
// it cannot read) did nothing: no success is made of it.
TEST(RunElevated, ABatchThatEndedWithZeroWithoutRunningItsCommandsIsAnError) {
    test::FakeHost host;
    host.set_switch("fault-cmd.exe", "silent");
    for (const auto& commands : std::vector<std::vector<BatchCommand>>{
             {{echoargs({"only"})}}, {{echoargs({"cleanup"}), true, true}, {echoargs({"add"})}}}) {
        auto out = run_elevated("karv-test", commands);
        EXPECT_EQ(out.ok() ? "<success>" : out.error().text(),
                  "the elevated batch ended with exit code 0 without running " +
                      std::string(KARV_FAKEHOST_EXE));
    }
    EXPECT_TRUE(leftovers(host.temp).empty());
}

// The probe's exit code is the code page's answer only when no command ran: a command that
// itself ends with 86 is its own failure, and cmd failing before any command with another code
// is no answer of the probe.
TEST(RunElevated, OnlyTheProbesOwnExitIsTheCodePagesAnswer) {
    test::FakeHost host;
    const std::string japanese = "\u65e5";
    for (const auto& commands : std::vector<std::vector<BatchCommand>>{
             {{echoargs({japanese, "--exit=86"})}},
             {{echoargs({japanese})}, {echoargs({"--exit=86"})}}}) {
        auto out = run_elevated("karv-test", commands);
        ASSERT_TRUE(out.ok()) << out.error().text();
        EXPECT_EQ(out->exit_code, 86);
        EXPECT_TRUE(out->stdout_text.ends_with("[--exit=86]\r\n")) << out->stdout_text;
    }
    host.set_switch("fault-cmd.exe", "fail");
    auto failed = run_elevated("karv-test", {{echoargs({japanese})}});
    ASSERT_TRUE(failed.ok()) << failed.error().text();
    EXPECT_EQ(failed->exit_code, 1);
    EXPECT_TRUE(leftovers(host.temp).empty());
}

// cmd.exe and every program of a batch come from where the program lookup finds them, before
// anything is elevated; cmd.exe works in the system folder ("/" on the stand-in), never where
// karv was started.
TEST(RunElevated, ProgramsComeFromTheLookupAndCmdWorksInTheSystemFolder) {
    test::FakeHost host;
    for (const auto& [commands, undo] :
         std::vector<std::pair<std::vector<BatchCommand>, std::vector<Args>>>{
             {{{{"karv-no-such-tool", "x"}}}, {}},
             {{{echoargs({"a"})}, {{"karv-no-such-tool", "x"}}}, {}},
             {{{echoargs({"a"})}}, {{"karv-no-such-tool", "undo"}}}}) {
        auto out = run_elevated("karv-test", commands, undo);
        EXPECT_EQ(out.ok() ? "<ran>" : out.error().text(), "karv-no-such-tool not found");
    }
    EXPECT_TRUE(host.calls_of("uac.exe").empty());
    EXPECT_TRUE(leftovers(host.temp).empty());

    auto where = run_elevated("karv-test", {{{"cmd.exe", "/c", "echo %CD%"}}});
    ASSERT_TRUE(where.ok()) << where.error().text();
    EXPECT_EQ(where->stdout_text, "/\r\n");
    auto uac = host.calls_of("uac.exe");
    ASSERT_EQ(uac.size(), 1u);
    EXPECT_EQ(uac[0][1], "cmd.exe");
    host.set_env("PATH", std::string("/nowhere"));
    auto no_cmd = run_elevated("karv-test", {{echoargs({"a"})}});
    EXPECT_EQ(no_cmd.ok() ? "<ran>" : no_cmd.error().text(), "cmd.exe not found");
    EXPECT_EQ(host.calls_of("uac.exe").size(), 1u);
}

TEST(RunElevated, ElevatedCommandsGetAFreshEnvironment) {
    test::FakeHost host;
    host.set_env("WSL_UTF8", "1");
    // An elevated process does not inherit what this one set for itself.
    auto env = run_elevated("karv-test",
                            {{{"cmd.exe", "/c", "echo [%WSL_UTF8%] [%KARV_HOST_ELEVATED%]"}}});
    ASSERT_TRUE(env.ok()) << env.error().text();
    EXPECT_EQ(env->stdout_text, "[%WSL_UTF8%] [1]\r\n");

    // So wsl.exe inside a batch writes UTF-16 into the log, which still reads as text.
    auto out = run_elevated("karv-test", {{{"wsl.exe", "--set-default", "nobody"}}});
    ASSERT_TRUE(out.ok()) << out.error().text();
    EXPECT_NE(out->exit_code, 0);
    EXPECT_EQ(out->stdout_text, "There is no distribution with the supplied name.\r\n"
                                "Error code: Wsl/Service/WSL_E_DISTRO_NOT_FOUND\r\n");
}

TEST(RunElevated, DeclinedOrFailedElevationRunsNothingAndLeavesNoFolder) {
    struct Case {
        std::string answer;
        std::string error;
    };
    for (const auto& c : {Case{"decline", "administrator permission was declined"},
                          Case{"5", "could not elevate cmd.exe (error 5)"}}) {
        test::FakeHost host;
        host.set_switch("uac", c.answer);
        auto out = run_elevated("karv-test", {{echoargs({"x"})}});
        ASSERT_FALSE(out.ok());
        EXPECT_EQ(out.error().kind(), Error::Kind::Process);
        EXPECT_EQ(out.error().text(), c.error);
        EXPECT_TRUE(host.calls_of("cmd.exe").empty());
        EXPECT_TRUE(leftovers(host.temp).empty());
    }
}

TEST(RunElevated, AnArgumentCmdCannotCarryElevatesNothing) {
    test::FakeHost host;
    auto out = run_elevated("karv-test", {{{"wsl.exe", "--mount", "a\r\nb"}}});
    ASSERT_FALSE(out.ok());
    EXPECT_TRUE(host.calls_of("uac.exe").empty());
    EXPECT_TRUE(leftovers(host.temp).empty());
}

TEST(Elevate, EmptyListIsNothingToElevate) {
    auto code = platform::elevate({});
    ASSERT_FALSE(code.ok());
    EXPECT_EQ(code.error().text(), "nothing to elevate");
}

} // namespace
} // namespace karv
