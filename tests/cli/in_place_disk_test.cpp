// A machine registered where its disk lies (wsl --import-in-place), through the real karv
// executable against the simulated host: its record names the disk by its own file name, and
// every command that reads or protects a disk takes that file.

#include "core/disk_fixture.hpp"
#include "core/info/human_size.hpp"
#include "core/platform/registry.hpp"

#include "core/mounts.hpp"

#include <gmock/gmock.h>

namespace karv {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

class InPlaceDisk : public test::DiskTest {
  protected:
    // dev as created by karv elsewhere, and box registered in place from dev's --vhd backup, as
    // a user runs a backup as a machine of its own. Returns box's disk, which then holds
    // "box's data".
    fs::path add_box_in_place(const fs::path& file) {
        add_distro("dev");
        auto exported = host.run_karv({"export", "--vhd", "dev", file.string()});
        EXPECT_EQ(exported.exit_code, 0) << exported.stderr_text;
        auto registered = host.run_tool("wsl.exe", {"--import-in-place", "box", file.string()});
        EXPECT_EQ(registered.exit_code, 0) << registered.stderr_text;
        test::write_file(file, "box's data");
        clear_calls();
        return file;
    }
    std::string guid(const std::string& name) const { return distro(name)["guid"]; }
    platform::RegistryKey subkey(const std::string& key) const {
        auto lxss = platform::RegistryKey::create_current_user(lxss_key_path);
        EXPECT_TRUE(lxss.ok());
        auto opened = lxss->create_subkey(key);
        EXPECT_TRUE(opened.ok());
        return std::move(opened).value();
    }
    std::size_t exports() const {
        std::size_t count = 0;
        for (const auto& call : wsl_calls())
            count += call.front() == "--export";
        return count;
    }
    // The lines of `info` for the machine, by their label.
    std::string info_line(const std::string& name, const std::string& label) const {
        auto out = host.run_karv({"info", name}).stdout_text;
        auto at = out.find("\n" + label + " ");
        if (at == std::string::npos)
            return "";
        auto end = out.find('\n', at + 1);
        return out.substr(at + 1, end - at - 1);
    }
};

TEST_F(InPlaceDisk, TheRecordNamesItsDiskByItsOwnFileName) {
    auto disk = add_box_in_place(host.root / "vms" / "dev backup.vhdx");
    EXPECT_EQ(distro("box")["base_path"], (host.root / "vms").string());
    auto record = find_distro_record("box");
    ASSERT_TRUE(record.ok());
    EXPECT_EQ(record->vhd_file_name, std::optional<std::string>("dev backup.vhdx"));
    EXPECT_EQ(record->disk_file(), disk);
    // WSL names the disk it makes itself too.
    auto dev = find_distro_record("dev");
    ASSERT_TRUE(dev.ok());
    EXPECT_EQ(subkey(dev->key).query_value("VhdFileName"), platform::reg_sz_value("ext4.vhdx"));
}

// The disk of a machine registered in place is no file to export over, however the target
// names it; a file beside it is the user's to write.
TEST_F(InPlaceDisk, ExportWritesOverItInNoSpelling) {
    auto vms = host.root / "vms";
    auto disk = add_box_in_place(vms / "dev backup.vhdx");
    fs::create_directory_symlink(vms, host.root / "to-vms");
    fs::create_symlink(disk, host.root / "box-disk.vhdx");
    std::vector<fs::path> spellings = {
        disk,
        vms / "." / "dev backup.vhdx",
        host.root / "elsewhere" / ".." / "vms" / "dev backup.vhdx",
        host.root / "to-vms" / "dev backup.vhdx",
        host.root / "box-disk.vhdx",
    };
    // A bind mount names the folder a second time, without a link: only the file system's
    // numbers tell. (Mounting needs root; without the right that spelling is left out.)
    auto bound = host.root / "bound";
    test::Mounts mounts;
    if (mounts.bind(vms, bound))
        spellings.push_back(bound / "dev backup.vhdx");
    for (const auto& file : spellings) {
        for (bool vhd : {false, true}) {
            SCOPED_TRACE(file.string() + (vhd ? " --vhd" : ""));
            std::vector<std::string> args{"export", "dev", file.string()};
            if (vhd)
                args.push_back("--vhd");
            auto run = host.run_karv(args);
            EXPECT_EQ(run.exit_code, 1);
            EXPECT_EQ(run.stdout_text, "");
            EXPECT_EQ(run.stderr_text, "error: dev: " + file.string() +
                                           " is the disk of box — choose another file\n");
        }
    }
    EXPECT_EQ(test::read_file(disk), "box's data");
    EXPECT_EQ(exports(), 0u);

    // A file of another name in that folder, ext4.vhdx included, is no machine's disk.
    for (const auto& name : {"ext4.vhdx", "older.vhdx"}) {
        test::write_file(vms / name, "an older backup");
        auto run = host.run_karv({"export", "--vhd", "dev", (vms / name).string()});
        EXPECT_EQ(run.exit_code, 0) << run.stderr_text;
        EXPECT_NE(test::read_file(vms / name), "an older backup") << name;
    }
    EXPECT_EQ(test::read_file(disk), "box's data");
}

// A subkey that names no distribution still names a disk of its own name.
TEST_F(InPlaceDisk, ExportWritesOverNoDiskThatANamelessRecordNames) {
    add_distro("dev");
    auto folder = host.root / "vms";
    test::write_file(folder / "kept.vhdx", "its data");
    auto nameless = subkey("{nameless}");
    ASSERT_TRUE(nameless.set_string("BasePath", "\\\\?\\" + folder.string()).ok());
    ASSERT_TRUE(nameless.set_string("VhdFileName", "kept.vhdx").ok());

    for (const auto& file : {folder / "kept.vhdx", folder / ".." / "vms" / "kept.vhdx"}) {
        auto run = host.run_karv({"export", "--vhd", "dev", file.string()});
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(run.stderr_text, "error: dev: " + file.string() +
                                       " is the disk of the nameless WSL registry record "
                                       "{nameless} — choose another file\n");
    }
    EXPECT_EQ(test::read_file(folder / "kept.vhdx"), "its data");
    EXPECT_EQ(exports(), 0u);
}

// info, and so the machine table and the Details dialog, show the disk the record names;
// compact shrinks that file.
TEST_F(InPlaceDisk, InfoAndCompactTakeTheRecordsOwnFile) {
    auto disk = add_box_in_place(host.root / "vms" / "dev backup.vhdx");
    EXPECT_EQ(info_line("box", "Disk"), "Disk             " + disk.string());
    EXPECT_EQ(info_line("box", "Disk size"), "Disk size        10 B (not sparse)");
    // Grown with a hole, the file is sparse.
    const std::uintmax_t before = 3 * 1024 * 1024, after = 2 * 1024 * 1024;
    fs::resize_file(disk, before);
    EXPECT_EQ(info_line("box", "Disk size"), "Disk size        " + human_size(before));

    host.set_switch("hyper-v");
    host.set_switch("compacted-size", std::to_string(after));
    auto compacted = host.run_karv({"compact", "box"});
    EXPECT_EQ(compacted.exit_code, 0) << compacted.stderr_text;
    EXPECT_THAT(compacted.stdout_text, HasSubstr("box: compacting " + human_size(before) +
                                                 " (administrator permission required) ...\n"
                                                 "box: recovered " +
                                                 human_size(before - after) + "\n"));
    EXPECT_EQ(fs::file_size(disk), after);
    bool named = false;
    for (const auto& call : host.calls_of("powershell.exe"))
        for (const auto& arg : call)
            named = named || arg.find("Optimize-VHD -Path '" + disk.string() + "'") == 0;
    EXPECT_TRUE(named) << "Optimize-VHD ran on the record's own file";

    // Without its file there, compact names the file it looked for.
    fs::remove(disk);
    auto missing = host.run_karv({"compact", "box"});
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_EQ(missing.stderr_text,
              "error: box: no dev backup.vhdx at " + (host.root / "vms").string() + "\n");
}

// A move takes the disk along under its own name: a folder that holds a file of that name keeps
// it, and the moved disk is still the record's own file.
TEST_F(InPlaceDisk, MoveWritesOverNoFileOfTheDisksName) {
    add_box_in_place(host.root / "vms" / "dev backup.vhdx");
    auto taken = host.root / "taken";
    test::write_file(taken / "dev backup.vhdx", "an older backup");
    auto refused = host.run_karv({"move", "box", taken.string()});
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_EQ(refused.stderr_text, "error: box: " + taken.string() +
                                       " already holds a file named dev backup.vhdx — choose a "
                                       "folder without one\n");
    EXPECT_EQ(test::read_file(taken / "dev backup.vhdx"), "an older backup");
    EXPECT_EQ(prompts(), 0u);

    auto target = host.root / "moved";
    auto moved = host.run_karv({"move", "box", target.string()});
    EXPECT_EQ(moved.exit_code, 0) << moved.stderr_text;
    EXPECT_EQ(test::read_file(target / "dev backup.vhdx"), "box's data");
    EXPECT_EQ(info_line("box", "Disk"),
              "Disk             " + (target / "dev backup.vhdx").string());
}

// A VhdFileName that is no plain file name leaves the disk unknown: karv takes the record as one
// it could not read. An export writes over no existing file, a delete keeps the folder it may
// be in, and neither info nor compact guess at a disk.
TEST_F(InPlaceDisk, AVhdFileNameThatIsNoFileNameKeepsEveryExistingFile) {
    auto data = host.data_dir();
    auto disk = add_box_in_place(host.root / "vms" / "dev backup.vhdx");
    const auto key = guid("box");
    auto older = host.root / "backups" / "older.tar";
    test::write_file(older, "an older backup");
    int n = 0;
    for (const std::string value : {"..\\x.vhdx", "../x.vhdx", "sub/x.vhdx", ".."}) {
        SCOPED_TRACE(value);
        ASSERT_TRUE(subkey(key).set_string("VhdFileName", value).ok());
        const std::string unread = "the WSL registry record " + key + " could not be read";

        for (const auto& file : {disk, older}) {
            auto run = host.run_karv({"export", "--vhd", "dev", file.string()});
            EXPECT_EQ(run.exit_code, 1) << file;
            EXPECT_EQ(run.stderr_text, "error: dev: " + file.string() + " already exists, and " +
                                           unread +
                                           " to see whether it is a machine's disk — choose "
                                           "another file\n");
        }
        auto fresh = host.root / "backups" / ("new-" + std::to_string(n) + ".tar");
        auto written = host.run_karv({"export", "dev", fresh.string()});
        EXPECT_EQ(written.exit_code, 0) << written.stderr_text;
        EXPECT_TRUE(fs::is_regular_file(fresh));

        EXPECT_EQ(info_line("box", "Disk"), "");
        auto compacted = host.run_karv({"compact", "box"});
        EXPECT_EQ(compacted.exit_code, 1);
        EXPECT_EQ(compacted.stderr_text,
                  "error: box: the WSL registry record " + key + " names no disk file in " +
                      (host.root / "vms").string() + " — VhdFileName is not a plain file name\n");

        const std::string web = "web" + std::to_string(n++);
        add_distro(web, "Stopped", data / web);
        test::write_file(data / web / "sub" / "x.vhdx", "a disk it may name");
        auto deleted = host.run_karv({"delete", web});
        EXPECT_EQ(deleted.exit_code, 0) << deleted.stderr_text;
        EXPECT_TRUE(deleted.stdout_text.ends_with(web + ": kept " + (data / web).string() + " — " +
                                                  unread +
                                                  " to see whether it holds that machine's disk\n"))
            << deleted.stdout_text;
        EXPECT_EQ(test::read_file(data / web / "sub" / "x.vhdx"), "a disk it may name");
    }
    EXPECT_EQ(test::read_file(disk), "box's data");
    EXPECT_EQ(test::read_file(older), "an older backup");
}

} // namespace
} // namespace karv
