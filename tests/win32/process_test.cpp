// The process runner on the Windows API: CreateProcessW with a quoted command line, anonymous
// pipes drained on two threads, exit codes as signed 32-bit numbers, the time-out, program
// lookup, the child's environment, and pipe handles kept out of children started meanwhile.

#include "core/platform/environment.hpp"
#include "core/platform/process.hpp"
#include "core/platform/program_lookup.hpp"
#include "core/process/failure_text.hpp"
#include "core/process/runner.hpp"
#include "core/text/path_text.hpp"
#include "win32_support.hpp"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>
#include <windows.h>

namespace karv {
namespace {

namespace fs = std::filesystem;
using win32_test::child_exe;

RunOutput run_ok(const Args& args, const std::optional<EnvList>& env = std::nullopt) {
    auto out = run_captured(args, env);
    EXPECT_TRUE(out.ok()) << out.error().text();
    return out.ok() ? std::move(out).value() : RunOutput{};
}

bool wait_for_file(const fs::path& path) {
    for (int i = 0; i < 500; ++i) {
        if (fs::exists(path))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

TEST(Win32Process, ExitCodesReadAsSigned32Bit) {
    struct Case {
        const char* code;
        std::int32_t expected;
    } cases[] = {{"0", 0}, {"3", 3}, {"255", 255}, {"0xC0000005", -1073741819}, {"0xFFFFFFFF", -1}};
    for (const auto& c : cases) {
        auto out = run_ok({child_exe(), std::string("exit:") + c.code});
        EXPECT_EQ(out.exit_code, c.expected) << c.code;
        EXPECT_EQ(out.stdout_text, "");
        EXPECT_EQ(out.stderr_text, "");
    }
    EXPECT_EQ(error_head(run_ok({child_exe(), "exit:3"})), "exit code 3");
}

TEST(Win32Process, CapturesBothStreamsSeparately) {
    auto out = run_ok({child_exe(), "out:to stdout\r\n", "err:to stderr\r\n", "exit:2"});
    EXPECT_EQ(out.stdout_text, "to stdout\r\n");
    EXPECT_EQ(out.stderr_text, "to stderr\r\n");
    EXPECT_EQ(out.exit_code, 2);
    EXPECT_EQ(error_head(out), "to stderr");
}

TEST(Win32Process, OneMebibyteOnBothPipesDoesNotDeadlock) {
    constexpr std::size_t size = 1024 * 1024;
    auto out = run_ok({child_exe(), "flood:" + std::to_string(size)});
    // Compared whole but not printed whole: a mismatch shows the sizes.
    EXPECT_TRUE(out.stdout_text == std::string(size, 'o')) << out.stdout_text.size();
    EXPECT_TRUE(out.stderr_text == std::string(size, 'e')) << out.stderr_text.size();
}

TEST(Win32Process, StartFailures) {
    auto empty = run_captured({});
    ASSERT_FALSE(empty.ok());
    EXPECT_EQ(empty.error().text(), "no program to run");

    auto missing = run_captured({"karv-no-such-tool", "--version"});
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().text(), "karv-no-such-tool not found");

    auto detached = spawn_detached({"karv-no-such-tool"});
    ASSERT_FALSE(detached.ok());
    EXPECT_EQ(detached.error().text(), "karv-no-such-tool not found");
}

TEST(Win32Process, TimeOutEndsTheChild) {
    auto scratch = win32_test::scratch_dir();
    auto marker = scratch.path() / "still-ran";
    auto out = run_captured({child_exe(), "sleep:1500", "touch:" + path_text(marker)}, std::nullopt,
                            std::chrono::milliseconds(1000));
    ASSERT_FALSE(out.ok());
    EXPECT_EQ(out.error().text(), child_exe() + ": timed out after 1s");
    // A child that was only abandoned would create the marker when its sleep ends.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    EXPECT_FALSE(fs::exists(marker));
}

// A bounded wait gives nothing while the child runs and its code as soon as it ends: a child
// that exits at once is seen long before a one-minute limit (the test would take that minute
// otherwise).
TEST(Win32Process, ABoundedWaitEndsWithTheChild) {
    auto start = [](const Args& argv) {
        platform::LaunchRequest request;
        request.argv = argv;
        request.stdio = platform::StdioMode::Null;
        return platform::launch(request);
    };
    auto quick = start({child_exe(), "exit:3"});
    ASSERT_TRUE(quick.child);
    auto code = quick.child->wait_for(std::chrono::minutes(1));
    ASSERT_TRUE(code.ok()) << code.error().text();
    EXPECT_EQ(*code, std::optional<std::int32_t>(3));

    auto slow = start({child_exe(), "sleep:60000"});
    ASSERT_TRUE(slow.child);
    struct Kill {
        platform::ChildProcess& child;
        ~Kill() {
            child.terminate();
            (void)child.wait();
        }
    } kill{*slow.child};
    auto running = slow.child->wait_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(running.ok()) << running.error().text();
    EXPECT_EQ(*running, std::nullopt);
    slow.child->terminate();
    auto ended = slow.child->wait_for(std::chrono::minutes(1));
    ASSERT_TRUE(ended.ok()) << ended.error().text();
    EXPECT_EQ(*ended, std::optional<std::int32_t>(1)); // TerminateProcess's code
}

// The child's C runtime splits its command line back into exactly the arguments given.
TEST(Win32Process, ArgumentsSurviveTheCommandLine) {
    const Args given = {"plain",
                        "",
                        "two words",
                        "tab\there",
                        "quote\"inside",
                        "\"",
                        "back\\slash",
                        "trailing\\",
                        "trailing blank\\",
                        "two\\\\\"quotes\"",
                        "\\\\server\\share\\",
                        "caf\xC3\xA9 \xE2\x80\x94 \xF0\x9D\x84\x9E",
                        "a&b|c<d>e^f%PATH%!g!"};
    Args argv = {child_exe(), "args"};
    argv.insert(argv.end(), given.begin(), given.end());
    auto out = run_ok(argv);
    std::string expected;
    for (const auto& arg : given)
        expected += arg + "\n";
    EXPECT_EQ(out.stdout_text, expected);
}

TEST(Win32Process, EnvironmentListIsTheWholeEnvironment) {
    platform::set_env("KARV_W32_PARENT_ONLY", "parent");
    auto inherited = run_ok({child_exe(), "env:KARV_W32_PARENT_ONLY"});
    EXPECT_EQ(inherited.stdout_text, "parent\n");

    EnvList env = {{"KARV_W32_CHILD", "caf\xC3\xA9"}};
    if (auto root = platform::get_env("SystemRoot"))
        env.emplace_back("SystemRoot", *root);
    auto given = run_ok({child_exe(), "env:KARV_W32_CHILD", "env:KARV_W32_PARENT_ONLY"}, env);
    EXPECT_EQ(given.stdout_text, "caf\xC3\xA9\n<unset>\n");
    platform::unset_env("KARV_W32_PARENT_ONLY");
}

TEST(Win32Process, BareNamesGetExeAndAreLookedUpOnThePathOfTheList) {
    auto scratch = win32_test::scratch_dir();
    fs::copy_file(path_from_utf8(child_exe()), scratch.path() / "karv-w32-tool.exe");
    EnvList env = {{"PATH", ";" + path_text(scratch.path()) + ";"}};
    if (auto root = platform::get_env("SystemRoot"))
        env.emplace_back("SystemRoot", *root);
    auto out = run_ok({"karv-w32-tool", "out:found"}, env);
    EXPECT_EQ(out.stdout_text, "found");

    auto found = platform::find_program("karv-w32-tool", env);
    ASSERT_TRUE(found.has_value());
    EXPECT_TRUE(fs::equivalent(*found, scratch.path() / "karv-w32-tool.exe"));
    EXPECT_FALSE(platform::find_program("karv-w32-tool", std::nullopt).has_value());
}

// Windows' own programs come only from where Windows keeps them, as it names those folders when
// asked: not from a PATH (the child's or the current one), nor from the folders that SystemRoot
// or windir name, which any program can set for its children. (explorer.exe comes from the
// Windows folder every session shares; Wine gives no session a Windows folder of its own, so
// here both names of the Windows folder are one folder.)
TEST(Win32Process, WindowsOwnProgramsComeOnlyFromTheSystemFolders) {
    auto scratch = win32_test::scratch_dir();
    for (const char* name : {"cmd.exe", "netsh.exe", "explorer.exe", "chcp.com"})
        fs::copy_file(path_from_utf8(child_exe()), scratch.path() / path_from_utf8(name));
    fs::create_directories(scratch.path() / "System32");
    EnvList env = {{"PATH", path_text(scratch.path())}};
    auto saved = platform::get_env("PATH");
    auto saved_root = platform::get_env("SystemRoot");
    auto saved_windir = platform::get_env("windir");
    platform::set_env("PATH", path_text(scratch.path()) + ";" + saved.value_or(""));
    platform::set_env("SystemRoot", path_text(scratch.path()));
    platform::set_env("windir", path_text(scratch.path()));
    auto system = *platform::lookup::system_folder();
    struct Case {
        const char* name;
        fs::path expected;
    };
    const Case cases[] = {
        {"cmd", system / "cmd.exe"},
        {"netsh", system / "netsh.exe"},
        {"chcp.com", system / "chcp.com"},
        {"powershell", system / "WindowsPowerShell" / "v1.0" / "powershell.exe"},
        {"explorer.exe", system.parent_path() / "explorer.exe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& given : {std::optional<EnvList>(env), std::optional<EnvList>()}) {
            auto found = platform::find_program(c.name, given);
            ASSERT_TRUE(found.has_value());
            EXPECT_EQ(path_text(*found), path_text(c.expected));
        }
    }
    platform::set_env("PATH", saved.value_or(""));
    platform::set_env("SystemRoot", saved_root.value_or(""));
    platform::set_env("windir", saved_windir.value_or(""));
}

TEST(Win32Process, DetachedChildRunsWithoutBeingWaitedFor) {
    auto scratch = win32_test::scratch_dir();
    auto marker = scratch.path() / "ran";
    ASSERT_TRUE(
        spawn_detached({child_exe(), "out:nobody reads this", "touch:" + path_text(marker)}).ok());
    EXPECT_TRUE(wait_for_file(marker));
}

// An inheritable handle that exists while a child starts (another thread's pipe end, say)
// must not reach that child: a child holding a pipe's write end keeps its reader waiting for
// the end of the data until the child exits. The child here lives until told to go, so a leak
// shows as a read that does not end (the child then gives up after 20 s and leaves a marker).
class Win32Inheritance : public ::testing::Test {
  protected:
    TempDir scratch = win32_test::scratch_dir();
    fs::path release = scratch.path() / "release";
    fs::path done = scratch.path() / "done";
    fs::path started = scratch.path() / "started";
    fs::path gave_up = scratch.path() / "release.timeout";
    Args long_lived = {child_exe(), "touch:" + path_text(started),
                       "waitfile:" + path_text(release) + ":20000", "touch:" + path_text(done)};

    // Reads the pipe to its end after closing our write end; true when it ended while the
    // long-lived child still ran.
    bool pipe_ends_before_the_child(HANDLE read_end, HANDLE write_end) {
        EXPECT_TRUE(wait_for_file(started));
        CloseHandle(write_end);
        char buffer[16];
        DWORD got = 0;
        while (ReadFile(read_end, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        }
        CloseHandle(read_end);
        bool ended_first = !fs::exists(gave_up);
        std::ofstream(release).put('x');
        EXPECT_TRUE(wait_for_file(done));
        return ended_first;
    }
};

TEST_F(Win32Inheritance, DetachedChildGetsNoHandleButItsOwn) {
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    HANDLE read_end, write_end;
    ASSERT_TRUE(CreatePipe(&read_end, &write_end, &inheritable, 0));
    ASSERT_TRUE(spawn_detached(long_lived).ok());
    EXPECT_TRUE(pipe_ends_before_the_child(read_end, write_end));
}

TEST_F(Win32Inheritance, CapturedChildGetsNoHandleButItsPipes) {
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    HANDLE read_end, write_end;
    ASSERT_TRUE(CreatePipe(&read_end, &write_end, &inheritable, 0));
    std::thread captured([&] {
        auto out = run_ok(long_lived);
        EXPECT_EQ(out.exit_code, 0);
    });
    EXPECT_TRUE(pipe_ends_before_the_child(read_end, write_end));
    captured.join();
}

} // namespace
} // namespace karv
