/*
 * Drives the sparse, default-distribution and shutdown operations against a simulated host and
 * checks what they leave behind. Each test registers distributions, calls an operation, then
 * compares the exact wsl.exe calls in order, the reported lines and the resulting state or error.
 * Calls and reports pile up within a test, so they are cleared where a later step needs an exact
 * list. Host switches make a chosen wsl.exe command fail and stay set until cleared.
 */
#include "core/manage/manage.hpp"

#include "disk_fixture.hpp"

namespace karv {
namespace {

using test::Calls;
using test::expect_error;

// Expected from set_sparse only: shutdown_wsl stops WSL too, but reports just its result.
const std::string kNotice =
    "stopping WSL entirely — the disk stays attached to the shared VM until it stops";

class ManageTest : public test::DiskTest {};

TEST_F(ManageTest, SparseOnARunningDistributionTerminatesShutsDownThenSets) {
    add_distro("dev", "Running");
    add_distro("other", "Running");
    ASSERT_TRUE(set_sparse("dev", true).ok());
    // A running dev adds two calls to the stopped case below: the full list and "--terminate".
    // "--shutdown" has to come before "--manage", since the disk is attached until then.
    EXPECT_EQ(wsl_calls(), (Calls{{"--list", "--running", "--quiet"},
                                  {"--list", "--quiet"},
                                  {"--terminate", "dev"},
                                  {"--shutdown"},
                                  {"--manage", "dev", "--set-sparse", "true", "--allow-unsafe"}}));
    EXPECT_EQ(reports, (std::vector<std::string>{kNotice, "dev: sparse disk enabled"}));
    EXPECT_EQ(distro("dev")["extra"]["sparse"], true);
    // The call never named this one; "--shutdown" stops every distribution.
    EXPECT_EQ(distro("other")["state"], "Stopped");
}

TEST_F(ManageTest, SparseOffOnAStoppedDistributionStillShutsWslDown) {
    add_distro("dev");
    ASSERT_TRUE(set_sparse("dev", false).ok());
    EXPECT_EQ(wsl_calls(), (Calls{{"--list", "--running", "--quiet"},
                                  {"--shutdown"},
                                  {"--manage", "dev", "--set-sparse", "false", "--allow-unsafe"}}));
    EXPECT_EQ(reports, (std::vector<std::string>{kNotice, "dev: sparse disk disabled"}));
}

TEST_F(ManageTest, SparseFailures) {
    add_distro("dev");
    // The registry is consulted first, so an unknown name costs no wsl.exe call and stops nothing.
    expect_error(set_sparse("ghost", true), "ghost: not in the registry");
    EXPECT_TRUE(wsl_calls().empty());

    // The disk stays attached while WSL runs: a failed shutdown ends it before "--manage".
    host.set_switch("shutdown-fails");
    clear_calls();
    reports.clear();
    expect_error(set_sparse("dev", true),
                 "dev: could not shut WSL down — The virtual machine could not be stopped.");
    EXPECT_EQ(wsl_calls(), (Calls{{"--list", "--running", "--quiet"}, {"--shutdown"}}));
    // The notice goes out before the shutdown is tried, so it is there even when that fails.
    EXPECT_EQ(reports, (std::vector<std::string>{kNotice}));
    EXPECT_FALSE(distro("dev")["extra"].contains("sparse"));
    // With shutdown working again, the next failure can only come from "--manage".
    host.clear_switch("shutdown-fails");

    host.set_switch("sparse-fails");
    expect_error(set_sparse("dev", true),
                 "dev: could not set sparse=true — The sparse setting could not be changed.");
}

TEST_F(ManageTest, DefaultDistribution) {
    add_distro("dev");
    add_distro("box");
    ASSERT_TRUE(set_default_distribution("box").ok());
    EXPECT_EQ(wsl_calls(), (Calls{{"--list", "--quiet"}, {"--set-default", "box"}}));
    EXPECT_EQ(reports, (std::vector<std::string>{"box: is now the default distribution"}));
    EXPECT_EQ(default_distribution_name(), "box");

    clear_calls();
    // Names are matched by exact case: "Box" is not "box", and "--set-default" is never run.
    expect_error(set_default_distribution("Box"), "Box: not registered");
    EXPECT_EQ(wsl_calls(), (Calls{{"--list", "--quiet"}}));

    host.set_switch("set-default-fails");
    expect_error(set_default_distribution("dev"),
                 "dev: could not set as default — Access is denied. ");
}

TEST_F(ManageTest, Shutdown) {
    add_distro("dev", "Running");
    ASSERT_TRUE(shutdown_wsl().ok());
    EXPECT_EQ(wsl_calls(), (Calls{{"--shutdown"}}));
    EXPECT_EQ(distro("dev")["state"], "Stopped");
    ASSERT_TRUE(shutdown_wsl().ok()); // nothing running: still fine
    EXPECT_EQ(reports, (std::vector<std::string>{"WSL is shut down", "WSL is shut down"}));

    host.set_switch("shutdown-fails");
    expect_error(shutdown_wsl(),
                 "could not shut WSL down — The virtual machine could not be stopped.");

    // "shutdown-fails" is still set, yet the error differs: the lookup of wsl.exe fails before
    // anything could run.
    host.set_env("PATH", (host.root / "no-tools").string());
    expect_error(shutdown_wsl(), "wsl.exe not found — is WSL installed?");
}

} // namespace
} // namespace karv
