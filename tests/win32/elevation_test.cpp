// Elevation through ShellExecuteExW "runas" and elevated batches run by the system's own
// cmd.exe. Under Wine "runas" starts the program without a prompt, so these cover the call, the
// wait, the exit code and cmd.exe's reading of the script; the declined prompt is real Windows'
// alone.

#include "core/elevation/elevated_batch.hpp"
#include "core/platform/elevation.hpp"
#include "core/text/path_text.hpp"
#include "support/fake_host.hpp"
#include "win32_support.hpp"

#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <windows.h>

namespace karv {
namespace {

namespace fs = std::filesystem;
using ::testing::MatchesRegex;
using win32_test::child_exe;

TEST(Win32Elevation, ElevatedProgramRunsAndItsExitCodeComesBack) {
    auto code = platform::elevate({child_exe(), "exit:7"});
    ASSERT_TRUE(code.ok()) << code.error().text();
    EXPECT_EQ(*code, 7);

    auto negative = platform::elevate({child_exe(), "exit:0xC0000005"});
    ASSERT_TRUE(negative.ok()) << negative.error().text();
    EXPECT_EQ(*negative, -1073741819);
}

TEST(Win32Elevation, ArgumentsReachTheElevatedProgramUnchanged) {
    auto scratch = win32_test::scratch_dir();
    auto marker = scratch.path() / "got it";
    // The program cannot hand output back, so it proves its arguments by the file it creates.
    auto code = platform::elevate({child_exe(), "touch:" + path_text(marker), "exit:4"});
    ASSERT_TRUE(code.ok()) << code.error().text();
    EXPECT_EQ(*code, 4);
    EXPECT_TRUE(fs::exists(marker));
}

TEST(Win32Elevation, FailuresToElevate) {
    auto empty = platform::elevate({});
    ASSERT_FALSE(empty.ok());
    EXPECT_EQ(empty.error().text(), "nothing to elevate");

    // The system's code differs: Windows says the file is missing (2); Wine fails first on the
    // error box it cannot show without a display.
    auto missing = platform::elevate({"karv-no-such-program.exe"});
    ASSERT_FALSE(missing.ok());
    EXPECT_THAT(missing.error().text(),
                MatchesRegex("could not elevate karv-no-such-program\\.exe \\(error \\d+\\)"));
}

// A temporary folder whose path holds a blank and a "%", as a user's may.
class Win32Batch : public ::testing::Test {
  protected:
    test::FakeHost host;
    fs::path temp = host.root / "Temp 100%";

    void SetUp() override {
        fs::create_directories(temp);
        host.set_env("TMP", path_text(temp));
        host.set_env("TEMP", path_text(temp));
    }
    bool temp_is_empty() const { return fs::is_empty(temp); }
};

// Every argument, whatever cmd.exe would otherwise make of it, reaches the program intact.
TEST_F(Win32Batch, CmdRunsEveryLineWithItsArgumentsIntact) {
    const Args nasty = {"a&b",    "c|d", "<in>",      "(x)",           "^caret", "50%",
                        "%PATH%", "!x!", "two words", "quote\"inside", "",       "trailing\\"};
    Args echo = {child_exe(), "args"};
    echo.insert(echo.end(), nasty.begin(), nasty.end());
    auto out =
        run_elevated("karv-test", {{{child_exe(), "line:first", "errline:warning"}}, {echo}});
    ASSERT_TRUE(out.ok()) << out.error().text();
    std::string expected = "first\r\nwarning\r\n";
    for (const auto& arg : nasty)
        expected += arg + "\n";
    EXPECT_EQ(out->stdout_text, expected);
    EXPECT_EQ(out->stderr_text, "");
    EXPECT_EQ(out->exit_code, 0);
    EXPECT_TRUE(temp_is_empty()) << "the working folder must be removed";
}

// Text beyond ASCII that the OEM code page holds ("é", "ü" and "è" are in 437 and 850 alike):
// the batch is written in that code page, which cmd.exe reads it in. Text beyond the OEM code
// page goes as UTF-8 behind "chcp 65001", which Wine's cmd.exe refuses, so it is not checked
// here.
TEST_F(Win32Batch, ArgumentsBeyondAsciiWithinTheOemCodePageArriveIntact) {
    const Args words = {"Jos\xC3\xA9 M\xC3\xBCller", "caf\xC3\xA9 & cr\xC3\xA8me 100%"};
    Args echo = {child_exe(), "args"};
    echo.insert(echo.end(), words.begin(), words.end());
    auto out = run_elevated("karv-test", {{echo}});
    ASSERT_TRUE(out.ok()) << out.error().text();
    EXPECT_EQ(out->exit_code, 0);
    EXPECT_EQ(out->stdout_text, words[0] + "\n" + words[1] + "\n");
    EXPECT_TRUE(temp_is_empty());
}

// A temporary folder beyond ASCII that holds "%" too, as "C:\\Users\\José Müller\\T 100%": the logs
// beside the batch are found and an argument naming a file there arrives intact.
TEST_F(Win32Batch, ATemporaryFolderBeyondAsciiHoldingPercent) {
    auto folder = host.root / path_from_utf8("Jos\xC3\xA9 M\xC3\xBCller") / "T 100%";
    fs::create_directories(folder);
    host.set_env("TMP", path_text(folder));
    host.set_env("TEMP", path_text(folder));
    auto file = path_text(folder / "karv-compact-x" / "compact.txt");
    auto out = run_elevated("karv-test", {{{child_exe(), "args", "/s", file}}});
    ASSERT_TRUE(out.ok()) << out.error().text();
    EXPECT_EQ(out->exit_code, 0);
    EXPECT_EQ(out->stdout_text, "/s\n" + file + "\n");
    EXPECT_TRUE(fs::is_empty(folder));
}

// The elevated cmd.exe works in the system folder, whichever folder this process works in.
TEST_F(Win32Batch, CmdWorksInTheSystemFolder) {
    auto out = run_elevated("karv-test", {{{"cmd.exe", "/c", "cd"}}});
    ASSERT_TRUE(out.ok()) << out.error().text();
    EXPECT_EQ(out->exit_code, 0);
    wchar_t system[MAX_PATH];
    UINT length = GetSystemDirectoryW(system, MAX_PATH);
    ASSERT_GT(length, 0u);
    EXPECT_EQ(out->stdout_text, path_text(fs::path(std::wstring(system, length))) + "\r\n");
    EXPECT_TRUE(temp_is_empty());
}

TEST_F(Win32Batch, TheFirstFailureThatMattersIsTheBatchsExitCode) {
    auto out = run_elevated("karv-test", {{{child_exe(), "line:cleanup", "exit:1"}, true},
                                          {{child_exe(), "errline:denied", "exit:5"}},
                                          {{child_exe(), "line:still ran", "exit:6"}}});
    ASSERT_TRUE(out.ok()) << out.error().text();
    EXPECT_EQ(out->exit_code, 5);
    EXPECT_EQ(out->stdout_text, "cleanup\r\ndenied\r\nstill ran\r\n");
    // The reason is the failing command's own output, marked by the batch itself.
    EXPECT_EQ(out->stderr_text, "denied\r\n");
    EXPECT_TRUE(temp_is_empty());

    // All or nothing: cmd skips what follows a failure and runs the undo commands.
    auto undone = run_elevated("karv-test",
                               {{{child_exe(), "line:added"}},
                                {{child_exe(), "errline:refused", "exit:4"}},
                                {{child_exe(), "line:never"}}},
                               {{child_exe(), "line:undone", "exit:2"}});
    ASSERT_TRUE(undone.ok()) << undone.error().text();
    EXPECT_EQ(undone->exit_code, 4);
    EXPECT_EQ(undone->stdout_text, "added\r\nrefused\r\n");
    EXPECT_EQ(undone->stderr_text, "refused\r\n");
    EXPECT_TRUE(temp_is_empty());

    auto single = run_elevated("karv-test", {{{child_exe(), "exit:3"}}});
    ASSERT_TRUE(single.ok()) << single.error().text();
    EXPECT_EQ(single->exit_code, 3);
    EXPECT_EQ(single->stdout_text, "");
}

} // namespace
} // namespace karv
