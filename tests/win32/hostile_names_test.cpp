// Distribution names WSL may hold that the system's own cmd.exe would read as commands, or that
// Windows would read as a path out of a folder or as a device: karv.exe refuses them where they
// would reach a command line or a path, and runs or writes nothing for them.

#include "core/lifecycle/file_io.hpp"
#include "core/settings/settings.hpp"
#include "registered_names.hpp"
#include "support/fake_host.hpp"
#include "win32_support.hpp"

#include <gtest/gtest.h>

namespace karv {
namespace {

namespace fs = std::filesystem;

const std::string kCodeRefusal = ": VS Code cannot be opened for a distribution whose name holds "
                                 "any of \" & | < > ^ % ! ( ) or a control character\n";

using WindowsHostileNames = win32_test::RegisteredNames;

// The simulated VS Code launcher, code.cmd, read by the system's own cmd.exe (the test's PATH
// leads to it): a name reaching it bare starts a program, which is why karv refuses such a
// name.
TEST_F(WindowsHostileNames, CodeCmdReadsTheNameASecondTime) {
    test::write_file(host.root / "run.cmd", "@echo off\r\ncode --remote wsl+a^&pwned ~\r\n");
    auto run = run_captured({"cmd.exe", "/d", "/c", path_text(host.root / "run.cmd")});
    ASSERT_TRUE(run.ok()) << run.error().text();
    EXPECT_EQ(host.calls_of("pwned.exe").size(), 1u);
}

TEST_F(WindowsHostileNames, CodeRefusesANameCmdWouldRunOrRedirect) {
    const std::string tag = win32_test::unique_name("h");
    for (std::string hostile : {"&pwned", "|pwned", "\" & pwned & \"b"})
        add(tag + hostile);
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        auto run = host.run_karv({"code", name});
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(run.stderr_text, "error: " + name + kCodeRefusal);
    }
    for (const char* tool : {"code.exe", "pwned.exe"})
        EXPECT_TRUE(host.calls_of(tool).empty()) << tool;
}

// The saved start directory reaches code.cmd's second reading as well: there "%KARVX%" would
// bring in a variable's text, and with it commands. karv.exe refuses such a directory, and
// nothing starts.
TEST_F(WindowsHostileNames, CodeRefusesAStartDirectoryCmdWouldReadAsCommands) {
    const std::string name = win32_test::unique_name("c");
    add(name);
    host.set_env("KARVX", "x&pwned&");
    for (std::string directory : {"~/%KARVX%/sub", "~/!KARVX!/sub", "/srv/x|pwned"}) {
        SCOPED_TRACE(directory);
        Settings settings;
        settings.directories[name] = directory;
        ASSERT_TRUE(save_settings(settings).ok());
        auto run = host.run_karv({"code", name});
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(run.stderr_text, "error: " + directory +
                                       ": VS Code cannot be opened in a directory whose name "
                                       "holds any of \" & | < > ^ % !\n");
    }
    for (const char* tool : {"code.exe", "pwned.exe"})
        EXPECT_TRUE(host.calls_of(tool).empty()) << tool;
}

TEST_F(WindowsHostileNames, CloneAndCreateRefuseANameThatIsNoFileName) {
    const std::string tag = win32_test::unique_name("h");
    for (std::string hostile : {"..\\..\\" + tag, "C:" + tag, std::string("NUL")})
        add(hostile);
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        auto run = host.run_karv({"clone", names[i], tag + "-copy" + std::to_string(i)});
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(run.stderr_text,
                  "error: " + names[i] + ": not usable as a file or folder name\n");
    }
    auto created = host.run_karv({"create", "com1.tar"});
    EXPECT_EQ(created.exit_code, 1);
    EXPECT_EQ(created.stderr_text, "error: com1.tar: not usable as a file or folder name\n");
    EXPECT_TRUE(fs::is_empty(host.temp));
    EXPECT_FALSE(fs::exists(host.data_dir()));
    for (const auto& entry : fs::directory_iterator(host.root))
        EXPECT_EQ(path_text(entry.path().filename()).find(tag), std::string::npos);
    for (const auto& entry : fs::directory_iterator(host.root.parent_path()))
        EXPECT_EQ(path_text(entry.path().filename()).find(tag), std::string::npos);
}

} // namespace
} // namespace karv
