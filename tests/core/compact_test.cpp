#include "core/compact/compact.hpp"

#include "core/info/human_size.hpp"
#include "core/lifecycle/file_io.hpp"
#include "core/util/clock.hpp"
#include "disk_fixture.hpp"

#include <fmt/format.h>

namespace karv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::Calls;
using test::expect_error;
using Pauses = std::vector<std::chrono::milliseconds>;

constexpr std::uintmax_t kBefore = 3 * 1024 * 1024;

class CompactTest : public test::DiskTest {
  protected:
    RecordingClock clock{300ms};
    fs::path folder;

    void SetUp() override {
        DiskTest::SetUp();
        folder = add_distro("dev", "Stopped", {}, kBefore);
    }
    std::size_t diskpart_runs() const { return host.calls_of("diskpart.exe").size(); }
    std::size_t optimize_runs() const {
        std::size_t n = 0;
        for (const auto& call : host.calls_of("powershell.exe"))
            n += call.back().rfind("Optimize-VHD -Path", 0) == 0;
        return n;
    }
};

TEST(CompactScripts, DiskpartScriptIsFiveCrLfLines) {
    EXPECT_EQ(diskpart_script(fs::path("/data/dev/ext4.vhdx")),
              "select vdisk file=\"/data/dev/ext4.vhdx\"\r\n"
              "attach vdisk readonly\r\n"
              "compact vdisk\r\n"
              "detach vdisk\r\n"
              "exit\r\n");
}

TEST(CompactScripts, OptimizeVhdDoublesEverySingleQuotePowerShellReads) {
    struct Case {
        const char* path;
        const char* quoted;
    };
    const Case cases[] = {
        {"/Users/O'Brien/it's/ext4.vhdx", "'/Users/O''Brien/it''s/ext4.vhdx'"},
        {"D:\\x\u2019; calc; #\\ext4.vhdx", "'D:\\x\u2019\u2019; calc; #\\ext4.vhdx'"},
        {"\u2018\u2019\u201a\u201b", "'\u2018\u2018\u2019\u2019\u201a\u201a\u201b\u201b'"},
        {"''", "''''''"},
        // Double quotes of every kind, other marks and letters stay as they are.
        {"\u201c\u201d\u201e\u2032\u00e9$x`\"", "'\u201c\u201d\u201e\u2032\u00e9$x`\"'"},
        {"", "''"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(optimize_vhd_script(path_from_utf8(c.path)),
                  fmt::format("Optimize-VHD -Path {} -Mode Full", c.quoted))
            << c.path;
}

TEST_F(CompactTest, OptimizeVhdAtTheFirstAttemptShowsOnePrompt) {
    host.set_switch("hyper-v");
    host.set_switch("compacted-size", std::to_string(kBefore - 1024 * 1024));
    set_state("dev", "Running");
    ASSERT_TRUE(compact_distribution("dev").ok());

    EXPECT_EQ(prompts(), 1u);
    EXPECT_EQ(diskpart_runs(), 0u);
    EXPECT_EQ(clock.pauses(), (Pauses{2s}));
    EXPECT_EQ(reports, (std::vector<std::string>{
                           "dev: trimming the filesystem ...",
                           "stopping WSL entirely — the disk stays attached to the shared VM "
                           "until it stops",
                           "dev: compacting 3.00 MB (administrator permission required) ...",
                           "dev: recovered 1.00 MB"}));
    EXPECT_EQ(wsl_calls(), (Calls{{"--list", "--running", "--quiet"},
                                  {"-d", "dev", "--user", "root", "--exec", "fstrim", "/"},
                                  {"--list", "--running", "--quiet"},
                                  {"--list", "--quiet"},
                                  {"--terminate", "dev"},
                                  {"--shutdown"}}));
}

TEST_F(CompactTest, OptimizeVhdFindsADiskUnderAFolderWithTypographicQuotes) {
    auto quoted = add_distro("q", "Stopped", host.root / "O\u2019Brien\u2018; calc; #", kBefore);
    host.set_switch("hyper-v");
    host.set_switch("compacted-size", std::to_string(kBefore - 1024 * 1024));
    ASSERT_TRUE(compact_distribution("q").ok());
    EXPECT_EQ(optimize_runs(), 1u);
    EXPECT_EQ(diskpart_runs(), 0u);
    EXPECT_EQ(fs::file_size(quoted / "ext4.vhdx"), kBefore - 1024 * 1024);
}

TEST_F(CompactTest, StoppedDistributionIsNotTrimmedButWslStillShutsDown) {
    ASSERT_TRUE(compact_distribution("dev").ok());
    EXPECT_EQ(wsl_calls(), (Calls{{"--list", "--running", "--quiet"},
                                  {"--list", "--running", "--quiet"},
                                  {"--shutdown"}}));
    EXPECT_EQ(reports.back(),
              "dev: nothing left to recover — the disk is already as small as it can be");
}

TEST_F(CompactTest, AFailedShutdownEndsItBeforeTheDiskIsTouched) {
    host.set_switch("hyper-v");
    host.set_switch("shutdown-fails");
    host.set_switch("compacted-size", std::to_string(kBefore - 1024 * 1024));
    expect_error(compact_distribution("dev"),
                 "dev: could not shut WSL down — The virtual machine could not be stopped.");
    EXPECT_EQ(prompts(), 0u);
    EXPECT_TRUE(host.calls_of("powershell.exe").empty());
    EXPECT_EQ(diskpart_runs(), 0u);
    EXPECT_EQ(fs::file_size(folder / "ext4.vhdx"), kBefore);
    EXPECT_EQ(reports.back(),
              "stopping WSL entirely — the disk stays attached to the shared VM until it stops");
}

TEST_F(CompactTest, WithoutTheCmdletOnlyDiskpartRuns) {
    for (bool timed_out : {false, true}) {
        if (timed_out)
            host.set_switch("powershell-hangs");
        clear_calls();
        ASSERT_TRUE(compact_distribution("dev").ok());
        EXPECT_EQ(optimize_runs(), 0u);
        EXPECT_EQ(diskpart_runs(), 1u);
        EXPECT_EQ(prompts(), 1u);
    }
    EXPECT_TRUE(temp_entries().empty());
}

TEST_F(CompactTest, OptimizeVhdFailingThreeTimesFallsBackToDiskpart) {
    host.set_switch("hyper-v");
    host.set_switch("optimize-vhd", "fail");
    ASSERT_TRUE(compact_distribution("dev").ok());
    EXPECT_EQ(optimize_runs(), 3u);
    EXPECT_EQ(diskpart_runs(), 1u);
    EXPECT_EQ(prompts(), 4u);
    EXPECT_EQ(clock.pauses(), (Pauses{3s, 8s, 2s}));
}

TEST_F(CompactTest, BothMethodsFailingNameTheirLastWords) {
    host.set_switch("hyper-v");
    host.set_switch("optimize-vhd", "fail");
    host.set_switch("diskpart", "fail");
    expect_error(compact_distribution("dev"),
                 "dev: could not compact the disk — Optimize-VHD said: Optimize-VHD : Failed to "
                 "compact the virtual disk.; diskpart said: Virtual Disk Service error: / The "
                 "process cannot access the file because it is being used by another process.");
    EXPECT_EQ(prompts(), 6u);
    EXPECT_EQ(clock.pauses(), (Pauses{3s, 8s, 3s, 8s}));
    EXPECT_TRUE(temp_entries().empty());
}

TEST_F(CompactTest, DiskpartSucceedingAtTheLastAttempt) {
    host.set_switch("diskpart", "fail,fail,ok");
    host.set_switch("compacted-size", std::to_string(kBefore + 4096)); // it grew
    ASSERT_TRUE(compact_distribution("dev").ok());
    EXPECT_EQ(diskpart_runs(), 3u);
    EXPECT_EQ(clock.pauses(), (Pauses{3s, 8s, 2s}));
    EXPECT_EQ(reports.back(),
              "dev: nothing left to recover — the disk is already as small as it can be");
}

// A batch that ends with 0 having run no diskpart (its line never reached cmd as written)
// compacted nothing: no size is reported from it.
TEST_F(CompactTest, ABatchWithoutAWordOfDiskpartIsAFailedAttempt) {
    host.set_switch("fault-diskpart.exe", "silent");
    expect_error(compact_distribution("dev"),
                 "dev: could not compact the disk — diskpart did not run: the batch ended "
                 "without a word of it");
    EXPECT_EQ(prompts(), 3u);
    EXPECT_EQ(clock.pauses(), (Pauses{3s, 8s}));
    EXPECT_EQ(reports.back(), "dev: compacting 3.00 MB (administrator permission required) ...");
}

TEST_F(CompactTest, DeclinedPrompts) {
    // Declined for Optimize-VHD: the compaction ends at once.
    host.set_switch("hyper-v");
    host.set_switch("uac", "decline");
    expect_error(compact_distribution("dev"), "administrator permission was declined");
    EXPECT_EQ(prompts(), 1u);
    EXPECT_EQ(diskpart_runs(), 0u);

    // Declined for diskpart: a failed attempt, tried three times.
    host.clear_switch("hyper-v");
    clear_calls();
    expect_error(compact_distribution("dev"),
                 "dev: could not compact the disk — diskpart could not be run: administrator "
                 "permission was declined");
    EXPECT_EQ(prompts(), 3u);
    EXPECT_TRUE(temp_entries().empty());
}

TEST_F(CompactTest, MissingRecordOrDisk) {
    expect_error(compact_distribution("ghost"), "ghost: not in the registry");
    EXPECT_TRUE(wsl_calls().empty());
    fs::remove(folder / "ext4.vhdx");
    expect_error(compact_distribution("dev"), "dev: no ext4.vhdx at " + folder.string());
    EXPECT_TRUE(wsl_calls().empty());
}

TEST(CompactPaths, QuotesAndCmdCharactersInTheDiskPathReachBothTools) {
    for (bool hyper_v : {true, false}) {
        test::FakeHost host;
        auto quiet = set_report_sink([](std::string_view, std::string_view) {});
        RecordingClock clock{300ms};
        auto folder = host.root / "Users" / "O'Brien & Co 100%" / "dev";
        auto backup = host.root / "b.tar";
        test::write_file(backup, R"({"karv-fake-export": "tar", "users": {"0": "root"}})");
        ASSERT_EQ(host.run_tool("wsl.exe", {"--import", "dev", folder.string(), backup.string(),
                                            "--version", "2"})
                      .exit_code,
                  0);
        if (hyper_v)
            host.set_switch("hyper-v");
        host.set_switch("compacted-size", "1");
        ASSERT_TRUE(compact_distribution("dev").ok()) << hyper_v;
        EXPECT_EQ(fs::file_size(folder / "ext4.vhdx"), 1u);
        set_report_sink(std::move(quiet));
    }
}

} // namespace
} // namespace karv
