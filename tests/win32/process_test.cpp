// The process runner on the Windows API: CreateProcessW with a quoted command line, anonymous
// pipes drained on two threads, exit codes as signed 32-bit numbers, the time-out, program
// lookup, the child's environment, and pipe handles kept out of children started meanwhile.

#include "core/platform/environment.hpp"
#include "core/platform/process.hpp"
#include "core/process/failure_text.hpp"
#include "core/process/runner.hpp"
#include "win32_support.hpp"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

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
    EXPECT_EQ(out.stdout_text, std::string(size, 'o'));
    EXPECT_EQ(out.stderr_text, std::string(size, 'e'));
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
    auto out = run_captured({child_exe(), "sleep:1500", "touch:" + marker.string()}, std::nullopt,
                            std::chrono::milliseconds(1000));
    ASSERT_FALSE(out.ok());
    EXPECT_EQ(out.error().text(), child_exe() + ": timed out after 1s");
    // A child that was only abandoned would create the marker when its sleep ends.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    EXPECT_FALSE(fs::exists(marker));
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
    fs::copy_file(child_exe(), scratch.path() / "karv-w32-tool.exe");
    EnvList env = {{"PATH", ";" + scratch.path().string() + ";"}};
    if (auto root = platform::get_env("SystemRoot"))
        env.emplace_back("SystemRoot", *root);
    auto out = run_ok({"karv-w32-tool", "out:found"}, env);
    EXPECT_EQ(out.stdout_text, "found");

    auto found = platform::find_program("karv-w32-tool", env);
    ASSERT_TRUE(found.has_value());
    EXPECT_TRUE(fs::equivalent(*found, scratch.path() / "karv-w32-tool.exe"));
    EXPECT_FALSE(platform::find_program("karv-w32-tool", std::nullopt).has_value());
}

TEST(Win32Process, TheSystemFolderComesBeforeThePath) {
    auto scratch = win32_test::scratch_dir();
    fs::copy_file(child_exe(), scratch.path() / "cmd.exe");
    EnvList env = {{"PATH", scratch.path().string()}};
    auto found = platform::find_program("cmd", env);
    ASSERT_TRUE(found.has_value());
    EXPECT_TRUE(fs::equivalent(*found, scratch.path() / "cmd.exe"));
    // Without a list, the system's own cmd.exe wins over one placed on PATH.
    auto saved = platform::get_env("PATH");
    platform::set_env("PATH", scratch.path().string() + ";" + saved.value_or(""));
    auto system = platform::find_program("cmd", std::nullopt);
    platform::set_env("PATH", saved.value_or(""));
    ASSERT_TRUE(system.has_value());
    EXPECT_FALSE(fs::equivalent(*system, scratch.path() / "cmd.exe")) << system->string();
}

TEST(Win32Process, DetachedChildRunsWithoutBeingWaitedFor) {
    auto scratch = win32_test::scratch_dir();
    auto marker = scratch.path() / "ran";
    ASSERT_TRUE(
        spawn_detached({child_exe(), "out:nobody reads this", "touch:" + marker.string()}).ok());
    EXPECT_TRUE(wait_for_file(marker));
}

// A long-lived child started from another thread while a captured run's pipes are open must not
// hold them: the captured run would then wait for that child to end.
TEST(Win32Process, ChildStartedMeanwhileDoesNotHoldTheCapturedPipes) {
    auto scratch = win32_test::scratch_dir();
    auto release = scratch.path() / "release";
    std::atomic<bool> running{true};
    std::thread starter([&] {
        while (running) {
            auto started = spawn_detached({child_exe(), "waitfile:" + release.string() + ":20000"});
            EXPECT_TRUE(started.ok());
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    for (int i = 0; i < 5; ++i) {
        auto out = run_ok({child_exe(), "sleep:100", "out:done"});
        EXPECT_EQ(out.stdout_text, "done");
    }
    running = false;
    starter.join();
    // Had a captured run waited for the long-lived children, they would have given up first.
    auto timed_out = release;
    timed_out += ".timeout";
    EXPECT_FALSE(fs::exists(timed_out));
    std::ofstream(release).put('x');
}

} // namespace
} // namespace karv
