#include "core/move/move.hpp"

#include "disk_fixture.hpp"

namespace karv {
namespace {

namespace fs = std::filesystem;
using test::Calls;
using test::expect_error;

class MoveTest : public test::DiskTest {};

TEST(SameLocation, ComparesComponents) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        {"D:\\wsl\\dev", "D:\\wsl\\dev\\", true}, {"D:\\wsl\\dev", "D:/wsl/dev", true},
        {"/srv/wsl/dev/", "/srv/wsl/dev", true},  {"D:\\wsl\\dev", "D:\\WSL\\dev", false},
        {"D:\\wsl\\dev", "E:\\wsl\\dev", false},  {"D:\\wsl", "D:\\wsl\\dev", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(same_location(c.a, c.b), c.same) << c.a << " vs " << c.b;
}

TEST_F(MoveTest, MovesARunningDistributionAndReportsWhereTheRegistrySaysItIs) {
    auto old_folder = add_distro("dev", "Running");
    // Characters that mean something to cmd reach wsl.exe unchanged.
    auto target = host.root / "R&D (new) 100%" / "dev";
    ASSERT_TRUE(move_distribution("dev", target).ok());

    EXPECT_EQ(wsl_calls(), (Calls{{"--list", "--running", "--quiet"},
                                  {"--list", "--quiet"},
                                  {"--terminate", "dev"},
                                  {"--manage", "dev", "--move", target.string()}}));
    EXPECT_EQ(prompts(), 1u);
    EXPECT_TRUE(fs::is_regular_file(target / "ext4.vhdx"));
    EXPECT_FALSE(fs::exists(old_folder / "ext4.vhdx"));
    // The registry holds "\\?\<folder>"; the report names the folder the record gives.
    EXPECT_EQ(reports, (std::vector<std::string>{"dev: moving disk to " + target.string() +
                                                     " (administrator permission required) ...",
                                                 "dev: disk is now at " + target.string()}));
    EXPECT_EQ(find_distro_record("dev")->base_path, target);
    EXPECT_TRUE(temp_entries().empty());
}

TEST_F(MoveTest, ARelativeTargetReachesTheElevatedBatchAsAFullPath) {
    add_distro("dev");
    auto work = host.root / "work";
    fs::create_directories(work);
    std::error_code ec;
    auto saved = fs::current_path();
    fs::current_path(work);
    auto moved = move_distribution("dev", "new-home");
    fs::current_path(saved, ec);
    ASSERT_TRUE(moved.ok()) << moved.error().text();
    EXPECT_EQ(wsl_calls().back(),
              (Calls::value_type{"--manage", "dev", "--move", (work / "new-home").string()}));
    EXPECT_EQ(find_distro_record("dev")->base_path, work / "new-home");
}

TEST_F(MoveTest, SuccessWithoutAChangedLocationIsAFailure) {
    auto old_folder = add_distro("dev");
    host.set_switch("move-ignored");
    expect_error(move_distribution("dev", host.root / "elsewhere"),
                 "dev: move reported success but the disk is still at " + old_folder.string());
}

// A folder name that reached WSL altered moves the disk somewhere nobody asked for.
TEST_F(MoveTest, SuccessAtAnotherFolderThanTheTargetIsAFailureNamingBoth) {
    add_distro("dev");
    auto target = host.root / "Jos\u00e9 M\u00fcller" / "moved";
    auto altered = host.root / "Jos\u251c\u2310 M\u251c\u255dller" / "moved";
    host.set_switch("move-elsewhere", altered.string());
    expect_error(move_distribution("dev", target),
                 "dev: move reported success but the disk is now at " + altered.string() +
                     " instead of " + target.string());
    EXPECT_EQ(reports.size(), 1u) << "no report of success";
}

// The batch is in the OEM code page (437 here) for the first folder, in UTF-8 for the second.
TEST_F(MoveTest, AFolderBeyondAsciiReachesWslAsWritten) {
    add_distro("dev");
    for (const char* folder : {"Jos\u00e9 M\u00fcller", "\u65e5\u672c"}) {
        auto target = host.root / folder / "moved";
        ASSERT_TRUE(move_distribution("dev", target).ok()) << folder;
        EXPECT_EQ(wsl_calls().back(),
                  (Calls::value_type{"--manage", "dev", "--move", target.string()}));
        EXPECT_TRUE(fs::is_regular_file(target / "ext4.vhdx")) << folder;
        EXPECT_EQ(reports.back(), "dev: disk is now at " + target.string());
    }
}

// WSL writes ext4.vhdx into the target whatever is there: a folder that holds one, or that
// another machine is registered at, is refused before anything is stopped, created or run.
TEST_F(MoveTest, NeverOntoAnotherMachinesDisk) {
    auto home = add_distro("dev", "Running");
    auto dev2 = add_distro("dev2");
    test::write_file(dev2 / "ext4.vhdx", "dev2's data");
    auto dev3 = add_distro("dev3"); // registered there, its disk not (yet) in the folder
    fs::remove(dev3 / "ext4.vhdx");
    auto stray = host.root / "old disks" / "kept";
    test::write_file(stray / "ext4.vhdx", "an unregistered machine's disk");
    clear_calls();

    auto is_where = [](const fs::path& folder, const std::string& other) {
        return "dev: " + folder.string() + " is where " + other +
               " keeps its disk — choose another folder";
    };
    const std::string spelled = (host.root / "DISKS").string() + "\\Dev3\\";
    const struct {
        fs::path target;
        std::string error;
    } cases[] = {
        {dev2, is_where(dev2, "dev2")},
        {dev3, is_where(dev3, "dev3")},
        // Windows folder names ignore letter case and the separator used.
        {spelled, is_where(spelled, "dev3")},
        {stray,
         "dev: " + stray.string() + " already holds an ext4.vhdx — choose a folder without one"},
        {home,
         "dev: " + home.string() + " already holds an ext4.vhdx — choose a folder without one"},
    };
    for (const auto& c : cases) {
        expect_error(move_distribution("dev", c.target), c.error);
        EXPECT_TRUE(wsl_calls().empty()) << c.target;
        EXPECT_EQ(prompts(), 0u) << c.target;
    }
    EXPECT_FALSE(fs::exists(host.root / "DISKS"));
    EXPECT_EQ(test::read_file(dev2 / "ext4.vhdx"), "dev2's data");
    EXPECT_EQ(test::read_file(stray / "ext4.vhdx"), "an unregistered machine's disk");
    EXPECT_TRUE(fs::is_regular_file(home / "ext4.vhdx"));
    EXPECT_EQ(distro("dev")["state"], "Running");
    EXPECT_EQ(find_distro_record("dev")->base_path, home);
    EXPECT_TRUE(reports.empty());

    // A folder beside them is fine.
    ASSERT_TRUE(move_distribution("dev", host.root / "disks" / "dev-new").ok());
    EXPECT_EQ(test::read_file(dev2 / "ext4.vhdx"), "dev2's data");
}

TEST_F(MoveTest, Failures) {
    add_distro("dev");
    expect_error(move_distribution("ghost", host.root / "ghost-target"),
                 "ghost: not in the registry");
    EXPECT_FALSE(fs::exists(host.root / "ghost-target"));
    EXPECT_TRUE(wsl_calls().empty());

    host.set_switch("uac", "decline");
    expect_error(move_distribution("dev", host.root / "declined"),
                 "administrator permission was declined");
    EXPECT_TRUE(fs::is_directory(host.root / "declined")); // created before the prompt
    host.clear_switch("uac");

    host.set_switch("move-fails");
    expect_error(move_distribution("dev", host.root / "full"),
                 "dev: move failed — There is not enough space on the disk. ");

    // A batch that failed after the disk moved (into a folder read in another code page, say)
    // says where the disk is now.
    auto altered = host.root / "Jos\u251c\u2310 M\u251c\u255dller";
    host.set_switch("move-fails", "after-moving");
    host.set_switch("move-elsewhere", altered.string());
    expect_error(move_distribution("dev", host.root / "Jos\u00e9 M\u00fcller"),
                 "dev: move failed — There is not enough space on the disk. ; the disk is now at " +
                     altered.string());
    EXPECT_TRUE(fs::is_regular_file(altered / "ext4.vhdx"));
}

} // namespace
} // namespace karv
