// A path typed as "C:\WSL Disks\" reaches karv.exe as C:\WSL Disks" (the C runtime reads the
// backslash before the closing quote as an escape), which no Windows folder can be called.

#include "core/lifecycle/file_io.hpp"
#include "support/fake_host.hpp"
#include "win32_support.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace karv {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

TEST(WindowsPathArguments, ATrailingBackslashBeforeTheClosingQuoteIsNamedAsTheCause) {
    test::FakeHost host;
    const std::string name = win32_test::unique_name("move-");
    host.import_distribution(name, true);
    const std::string target = path_text(host.root / "WSL Disks") + "\"";

    auto moved = host.run_karv({"move", name, target});
    EXPECT_EQ(moved.exit_code, 1);
    EXPECT_THAT(moved.stderr_text, StartsWith("error: " + target + ": "));
    EXPECT_THAT(moved.stderr_text, HasSubstr(" (os error "));
    EXPECT_THAT(moved.stderr_text,
                HasSubstr(" — the path ends in a double quote: a backslash right before a "
                          "closing quote makes the quote part of the argument"));
    EXPECT_EQ(host.run_tool("wsl.exe", {"--unregister", name}).exit_code, 0);
}

// Here the export does not fail on the path itself: wsl.exe writes nothing there, and the
// error names only the distribution.
TEST(WindowsPathArguments, AnExportThatWroteNothingToAQuotedPathGetsTheHint) {
    test::FakeHost host;
    const std::string name = win32_test::unique_name("export-");
    host.import_distribution(name, true);
    const std::string target = path_text(host.root / "Temp") + "\"";

    auto exported = host.run_karv({"export", name, target});
    EXPECT_EQ(exported.exit_code, 1);
    EXPECT_THAT(exported.stderr_text, StartsWith("error: " + name + ": export "));
    EXPECT_THAT(exported.stderr_text,
                HasSubstr(" — the path ends in a double quote: a backslash right before a "
                          "closing quote makes the quote part of the argument"));
    EXPECT_EQ(host.run_tool("wsl.exe", {"--unregister", name}).exit_code, 0);
}

} // namespace
} // namespace karv
