// Starting a program with its command line given as text (what cmd.exe needs): the text must
// reach the program exactly, with no second round of argument quoting.

#include "core/platform/command_line_launch.hpp"
#include "core/text/path_text.hpp"
#include "win32_support.hpp"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

namespace karv {
namespace {

namespace fs = std::filesystem;

bool wait_for(const fs::path& path) {
    for (int i = 0; i < 500; ++i) {
        if (fs::exists(path))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

TEST(Win32CommandLineLaunch, TheTextReachesTheProgramAsItIs) {
    auto dir = win32_test::scratch_dir();
    fs::path file = dir.path() / "made by child";
    // Quoted by hand: the child's C runtime must see one argument holding the blanks.
    auto failure = platform::launch_detached_command_line(win32_test::child_exe(),
                                                          "\"touch:" + path_text(file) + "\"");
    ASSERT_FALSE(failure) << failure->text;
    EXPECT_TRUE(wait_for(file));
}

TEST(Win32CommandLineLaunch, AMissingProgramIsNotFound) {
    auto failure = platform::launch_detached_command_line("karv-no-such-tool", "/c x");
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->not_found);
}

} // namespace
} // namespace karv
