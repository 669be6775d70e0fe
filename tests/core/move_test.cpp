#include "core/move/move.hpp"

#include "core/platform/file_identity.hpp"
#include "core/platform/registry.hpp"
#include "disk_fixture.hpp"
#include "mounts.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace karv {
namespace {

namespace fs = std::filesystem;
using test::Calls;
using test::expect_error;

class MoveTest : public test::DiskTest {};

// The refusals of a move of dev: the folder is another machine's, or lies inside it.
std::string is_where(const fs::path& folder, const std::string& other) {
    return "dev: " + folder.string() + " is where " + other +
           " keeps its disk — choose another folder";
}
std::string is_inside(const fs::path& folder, const fs::path& theirs, const std::string& other) {
    return "dev: " + folder.string() + " is inside " + theirs.string() + ", where " + other +
           " keeps its disk — choose another folder";
}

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
    // Registered at a folder spelled with "." and "..", and one whose folder is gone altogether.
    auto dotted = add_distro("dev4", "Stopped", host.root / "disks" / "." / "x" / ".." / "dev4");
    auto dev5 = add_distro("dev5");
    fs::remove_all(dev5);
    auto stray = host.root / "old disks" / "kept";
    test::write_file(stray / "ext4.vhdx", "an unregistered machine's disk");
    // Other spellings of one folder: a link to the disks' folder, and one to dev2's folder.
    fs::create_directory_symlink(host.root / "disks", host.root / "via");
    fs::create_directory_symlink(dev2, host.root / "dev2-link");
    // Registered through the link, its disk not in that folder right now.
    add_distro("dev6", "Stopped", host.root / "via" / "dev6");
    fs::remove(host.root / "disks" / "dev6" / "ext4.vhdx");
    // A second record named dev, listed after the moving one's ("{ffff…" comes after every other
    // GUID): WSL tells records apart by their keys, and this one's folder is another machine's.
    const auto twin = host.root / "twin";
    fs::create_directories(twin);
    {
        auto lxss = platform::RegistryKey::create_current_user(lxss_key_path);
        ASSERT_TRUE(lxss.ok());
        auto key = lxss->create_subkey("{ffffffff-ffff-4fff-8fff-ffffffffffff}");
        ASSERT_TRUE(key.ok());
        ASSERT_TRUE(key->set_string("DistributionName", "dev").ok());
        ASSERT_TRUE(key->set_string("BasePath", "\\\\?\\" + twin.string()).ok());
        ASSERT_TRUE(key->set_dword("Version", 2).ok());
    }
    // Links that lead below a folder: into dev2's, into the data folder's folder of another
    // name that no machine has yet, and into the download cache.
    auto data = host.data_dir();
    const fs::path link_below_dev2 = host.root / "fast";
    const fs::path link_below_box = host.root / "box-sub";
    const fs::path link_below_cache = host.root / "cache-sub";
    fs::create_directories(dev2 / "inner");
    fs::create_directories(data / "box" / "sub");
    fs::create_directories(data / "cache" / "sub");
    fs::create_directory_symlink(dev2 / "inner", link_below_dev2);
    fs::create_directory_symlink(data / "box" / "sub", link_below_box);
    fs::create_directory_symlink(data / "cache" / "sub", link_below_cache);
    clear_calls();

    auto in_data_folder = [&](const fs::path& folder, const std::string& name) {
        std::string where =
            folder == data / name ? " is " : " is inside " + (data / name).string() + ", ";
        return "dev: " + folder.string() + where + "karv's folder for " + name +
               " — choose another folder";
    };
    const std::string spelled = (host.root / "DISKS").string() + "\\Dev3\\";
    const fs::path dotted_dev2 = host.root / "disks" / "dev3" / ".." / "dev2";
    const fs::path dev4_inside = host.root / "disks" / "dev4" / "sub";
    const fs::path dev5_inside = host.root / "via" / "dev5" / "sub";
    const struct {
        fs::path target;
        std::string error;
    } cases[] = {
        {dev2, is_where(dev2, "dev2")},
        {dev3, is_where(dev3, "dev3")},
        // Windows folder names ignore letter case and the separator used.
        {spelled, is_where(spelled, "dev3")},
        // "." and ".." segments on either side.
        {dotted_dev2, is_where(dotted_dev2, "dev2")},
        {host.root / "disks" / "dev4", is_where(host.root / "disks" / "dev4", "dev4")},
        // Inside another machine's folder: a delete of that machine would take this disk along.
        {dev2 / "sub", is_inside(dev2 / "sub", dev2, "dev2")},
        {dev4_inside, is_inside(dev4_inside, dotted, "dev4")},
        // Through a link, also when the other machine's folder is gone.
        {host.root / "dev2-link", is_where(host.root / "dev2-link", "dev2")},
        {host.root / "dev2-link" / "a" / "b",
         is_inside(host.root / "dev2-link" / "a" / "b", dev2, "dev2")},
        {host.root / "via" / "dev5", is_where(host.root / "via" / "dev5", "dev5")},
        {dev5_inside, is_inside(dev5_inside, dev5, "dev5")},
        {host.root / "disks" / "dev6", is_where(host.root / "disks" / "dev6", "dev6")},
        {twin, is_where(twin, "dev")},
        // The data folder's folder of another name: a create or delete of that name uses it.
        {data / "box", in_data_folder(data / "box", "box")},
        {data / "Web" / "disk", in_data_folder(data / "Web" / "disk", "Web")},
        {data / "cache", in_data_folder(data / "cache", "cache")},
        // A link that leads below one of them is that place too.
        {link_below_dev2, is_inside(link_below_dev2, dev2, "dev2")},
        {link_below_dev2 / "deeper", is_inside(link_below_dev2 / "deeper", dev2, "dev2")},
        {link_below_box, in_data_folder(link_below_box, "box")},
        {link_below_cache, in_data_folder(link_below_cache, "cache")},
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

    EXPECT_FALSE(fs::exists(dev2 / "sub"));
    EXPECT_FALSE(fs::exists(dev2 / "inner" / "deeper"));
    EXPECT_FALSE(fs::exists(dev5));
    // The data folder holds only what the links lead to.
    std::vector<std::string> in_data;
    for (const auto& entry : fs::recursive_directory_iterator(data))
        in_data.push_back(entry.path().lexically_relative(data).generic_string());
    std::sort(in_data.begin(), in_data.end());
    EXPECT_EQ(in_data, (std::vector<std::string>{"box", "box/sub", "cache", "cache/sub"}));

    // A folder beside them is fine, and so is the machine's own folder in the data folder, in
    // any letter case.
    ASSERT_TRUE(move_distribution("dev", host.root / "disks" / "dev-new").ok());
    EXPECT_EQ(test::read_file(dev2 / "ext4.vhdx"), "dev2's data");
    ASSERT_TRUE(move_distribution("dev", data / "dev" / "disk").ok());
    auto own = move_distribution("dev", data / "Dev" / "disk");
    EXPECT_TRUE(own.ok()) << own.error().text();
}

// A bind mount names another machine's folder a second time, without a link: its final path is
// its own, but the file system numbers it as that folder. So it is refused, and so is every
// folder below it, also one that exists (numbered apart, its folder above numbered as dev2's);
// a link to the second name is followed to it; and a machine whose folder is gone is reached
// through the folder above. (Mounting needs root; without the right the test skips.)
TEST_F(MoveTest, NeverOntoAnotherMachinesFolderThroughABindMount) {
    add_distro("dev");
    auto dev2 = add_distro("dev2");
    fs::remove(dev2 / "ext4.vhdx"); // no disk there right now: only the folder tells
    fs::create_directories(dev2 / "inner");
    auto dev5 = add_distro("dev5");
    fs::remove_all(dev5);
    const auto bound = host.root / "bound";             // dev2's folder
    const auto bound_disks = host.root / "bound-disks"; // the folder above dev5's
    test::Mounts mounts;
    if (!mounts.bind(dev2, bound) || !mounts.bind(host.root / "disks", bound_disks))
        GTEST_SKIP() << "no bind mount here: " << std::strerror(errno);
    const auto link = host.root / "to-bound";
    fs::create_directory_symlink(bound, link);

    const struct {
        fs::path target;
        std::string error;
    } cases[] = {
        {bound, is_where(bound, "dev2")},
        {bound / "sub", is_inside(bound / "sub", dev2, "dev2")},
        {bound / "inner", is_inside(bound / "inner", dev2, "dev2")},
        {link, is_where(link, "dev2")},
        {bound_disks / "dev5", is_where(bound_disks / "dev5", "dev5")},
        {bound_disks / "dev5" / "sub", is_inside(bound_disks / "dev5" / "sub", dev5, "dev5")},
    };
    for (const auto& c : cases) {
        expect_error(move_distribution("dev", c.target), c.error);
        EXPECT_TRUE(wsl_calls().empty()) << c.target;
        EXPECT_EQ(prompts(), 0u) << c.target;
    }
    EXPECT_FALSE(fs::exists(dev2 / "sub"));
    EXPECT_FALSE(fs::exists(dev2 / "ext4.vhdx"));
    EXPECT_TRUE(fs::is_empty(dev2 / "inner"));
    EXPECT_FALSE(fs::exists(dev5));
}

// A folder's identity is its volume and its number there together: two volumes may number their
// roots alike (a tmpfs root is inode 1), and the root of the other one is free. (Mounting needs
// root; without the right, or where the two roots are numbered apart, the test skips.)
TEST_F(MoveTest, AFolderOnAnotherVolumeIsFreeWhateverItsNumber) {
    add_distro("dev");
    const auto theirs = host.root / "volume-a", other = host.root / "volume-b";
    test::Mounts mounts;
    if (!mounts.volume(theirs) || !mounts.volume(other))
        GTEST_SKIP() << "no new volume here: " << std::strerror(errno);
    auto a = platform::file_identity(theirs), b = platform::file_identity(other);
    ASSERT_TRUE(a && b);
    if (a->file_low != b->file_low || a->file_high != b->file_high)
        GTEST_SKIP() << "the two volumes' roots are numbered apart here";
    add_distro("dev2", "Stopped", theirs);

    auto moved = move_distribution("dev", other);
    ASSERT_TRUE(moved.ok()) << moved.error().text();
    EXPECT_TRUE(fs::is_regular_file(other / "ext4.vhdx"));
    EXPECT_EQ(find_distro_record("dev")->base_path, other);
    EXPECT_TRUE(fs::is_regular_file(theirs / "ext4.vhdx"));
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
