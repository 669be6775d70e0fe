#include "core/backup/backup.hpp"

#include "core/info/human_size.hpp"
#include "core/process/runner.hpp"
#include "disk_fixture.hpp"

namespace karv {
namespace {

namespace fs = std::filesystem;
using test::Calls;
using test::expect_error;

class BackupTest : public test::DiskTest {
  protected:
    std::vector<std::string> folder_entries(const fs::path& dir) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir))
            names.push_back(entry.path().filename().string());
        return names;
    }
    Calls calls_starting(const std::string& first) const {
        Calls out;
        for (auto& call : wsl_calls())
            if (!call.empty() && call[0] == first)
                out.push_back(call);
        return out;
    }
};

TEST_F(BackupTest, ExportStopsARunningDistributionAndCreatesTheFolder) {
    add_distro("dev", "Running");
    auto file = host.root / "backups" / "new" / "dev.tar";
    ASSERT_TRUE(export_distribution("dev", file, false).ok());

    ASSERT_TRUE(fs::is_regular_file(file));
    EXPECT_EQ(folder_entries(file.parent_path()), std::vector<std::string>{"dev.tar"});
    EXPECT_EQ(distro("dev")["state"], "Stopped");
    auto exports = calls_starting("--export");
    ASSERT_EQ(exports.size(), 1u);
    EXPECT_EQ(exports[0].size(), 3u); // a tarball: no --vhd
    EXPECT_EQ(reports, (std::vector<std::string>{
                           "dev: stopping before export ...", "dev: exporting to dev.tar ...",
                           "dev: exported " + human_size(fs::file_size(file))}));
}

TEST_F(BackupTest, ExportOfTheDiskPassesVhdLast) {
    add_distro("dev");
    auto file = host.root / "dev.vhdx";
    ASSERT_TRUE(export_distribution("dev", file, true).ok());
    auto exports = calls_starting("--export");
    ASSERT_EQ(exports.size(), 1u);
    EXPECT_EQ(exports[0].back(), "--vhd");
    EXPECT_EQ(reports.front(), "dev: exporting to dev.vhdx ...");
}

TEST_F(BackupTest, FailedExportKeepsTheOlderBackupAndLeavesNothingElse) {
    add_distro("dev");
    auto file = host.root / "backups" / "dev.tar";
    test::write_file(file, "last week's good backup");
    host.set_switch("export-fails");
    expect_error(export_distribution("dev", file, false),
                 "dev: export failed — The operation could not be completed because the disk is "
                 "full.");
    EXPECT_EQ(test::read_file(file), "last week's good backup");
    EXPECT_EQ(folder_entries(file.parent_path()), std::vector<std::string>{"dev.tar"});

    // Without an older file nothing at all is left.
    expect_error(export_distribution("dev", host.root / "fresh" / "dev.tar", false),
                 "dev: export failed — The operation could not be completed because the disk is "
                 "full.");
    EXPECT_TRUE(folder_entries(host.root / "fresh").empty());
}

// Status 0 from an export that wrote nothing, or an empty file, is no backup.
TEST_F(BackupTest, AnExportThatProducedNoDataNeverReplacesAnOlderBackup) {
    add_distro("dev");
    auto file = host.root / "backups" / "dev.tar";
    for (std::string lie : {"nothing", "empty"}) {
        test::write_file(file, "last week's good backup");
        host.set_switch("export-lies", lie);
        expect_error(export_distribution("dev", file, false), "dev: export produced no data");
        EXPECT_EQ(test::read_file(file), "last week's good backup") << lie;
        EXPECT_EQ(folder_entries(file.parent_path()), std::vector<std::string>{"dev.tar"}) << lie;
    }
}

TEST_F(BackupTest, ExportOfAnUnknownNameRunsNothing) {
    expect_error(export_distribution("ghost", host.root / "g.tar", false), "ghost: not registered");
    EXPECT_TRUE(calls_starting("--export").empty());
    EXPECT_FALSE(fs::exists(host.root / "g.tar"));
}

TEST_F(BackupTest, ImportChoosesTheFormByTheExtension) {
    struct Case {
        std::string file;
        bool vhd;
    };
    const Case cases[] = {{"a.VHDX", true},    {"b.vhdx", true}, {"c.tar", false},
                          {"d.tar.gz", false}, {"e", false},     {"f.vhdx.bak", false}};
    int n = 0;
    for (const auto& c : cases) {
        std::string name = "restored" + std::to_string(n++);
        auto file =
            write_backup(host.root / "in" / c.file, {{"0", "root"}}, c.vhd ? "vhdx" : "tar");
        ASSERT_TRUE(import_distribution(name, file).ok()) << c.file;
        auto imports = calls_starting("--import");
        ASSERT_FALSE(imports.empty());
        Calls::value_type expected{"--import", name, (host.data_dir() / name).string(),
                                   file.string()};
        if (c.vhd)
            expected.push_back("--vhd");
        else
            expected.insert(expected.end(), {"--version", "2"});
        EXPECT_EQ(imports.back(), expected) << c.file;
    }
}

TEST_F(BackupTest, ImportGivesBoxTheDefaultUidAndNobodyElse) {
    struct Case {
        std::string name;
        std::map<std::string, std::string> users;
        std::uint32_t uid;
    };
    const Case cases[] = {{"withbox", {{"0", "root"}, {"1000", "box"}}, 1000},
                          {"withalice", {{"0", "root"}, {"1000", "alice"}}, 0},
                          {"nouser", {{"0", "root"}}, 0}};
    for (const auto& c : cases) {
        reports.clear();
        auto file = write_backup(host.root / (c.name + ".tar"), c.users);
        ASSERT_TRUE(import_distribution(c.name, file).ok()) << c.name;
        auto record = find_distro_record(c.name);
        ASSERT_TRUE(record.ok());
        EXPECT_EQ(record->default_uid, c.uid) << c.name;
        EXPECT_EQ(reports, (std::vector<std::string>{c.name + ": importing " + c.name + ".tar ...",
                                                     c.name + ": imported"}));
    }
    // id's "no such user" is the answer that there is none: nothing else is asked.
    auto queries = calls_starting("-d");
    ASSERT_EQ(queries.size(), 3u);
    EXPECT_EQ(queries[0], (Calls::value_type{"-d", "withbox", "--user", "root", "--exec", "id",
                                             "-un", "1000"}));
    EXPECT_EQ(queries[2],
              (Calls::value_type{"-d", "nouser", "--user", "root", "--exec", "id", "-un", "1000"}));
}

// The distribution is registered by then and stays; what failed is said, never "imported".
TEST_F(BackupTest, ADefaultUserThatCannotBeReadOrSetFailsTheImport) {
    struct Case {
        std::string name;
        std::map<std::string, std::string> users;
        std::string fault;   // rules of fault-wsl.exe
        std::string unusual; // another switch
        std::string error;
    };
    const std::string unread = ": imported, but its default user could not be read — ";
    const std::string unset = ": imported, but its default user could not be set — ";
    const std::map<std::string, std::string> with_box{{"0", "root"}, {"1000", "box"}};
    const Case cases[] = {
        {"failing", with_box, "fail id -un", "",
         "failing" + unread + "simulated failure of wsl.exe"},
        {"silent", with_box, "silent id -un", "", "silent" + unread + "exit code 0"},
        {"unrecorded", with_box, "", "import-unrecorded",
         "unrecorded" + unset + "not in the registry"},
    };
    for (const auto& c : cases) {
        reports.clear();
        auto file = write_backup(host.root / (c.name + ".tar"), c.users);
        if (!c.fault.empty())
            host.set_switch("fault-wsl.exe", c.fault);
        if (!c.unusual.empty())
            host.set_switch(c.unusual);
        expect_error(import_distribution(c.name, file), c.error);
        host.clear_switch("fault-wsl.exe");
        if (!c.unusual.empty())
            host.clear_switch(c.unusual);
        EXPECT_EQ(distro(c.name)["name"], c.name) << "the imported machine stays";
        EXPECT_EQ(reports,
                  (std::vector<std::string>{c.name + ": importing " + c.name + ".tar ..."}))
            << c.name;
        if (auto record = find_distro_record(c.name))
            EXPECT_EQ(record->default_uid, 0u) << c.name;
    }

    // A clone says so too, and its temporary tarball goes all the same.
    add_distro("dev");
    host.set_switch("fault-wsl.exe", "fail id -un");
    expect_error(clone_distribution("dev", "copy"),
                 "copy" + unread + "simulated failure of wsl.exe");
    EXPECT_EQ(distro("copy")["name"], "copy");
    EXPECT_TRUE(temp_entries().empty());
}

// The question after an import boots the new machine: a boot slower than a listing may take
// still ends in its default user, for a restore and a clone alike. It gets five minutes, not
// more: a distribution that never answers must not hold the command for good.
TEST_F(BackupTest, TheFirstBootAfterAnImportMayTakeLongerThanAListing) {
    add_distro("dev");
    auto file = write_backup(host.root / "slow.tar", {{"0", "root"}, {"1000", "box"}});
    ScopedReadTimeLimit short_listing_limit(std::chrono::seconds(1));
    ScopedReadLimitLog limits;
    host.set_switch("fault-wsl.exe", "slow id -un");
    ASSERT_TRUE(import_distribution("restored", file).ok());
    ASSERT_TRUE(clone_distribution("dev", "copy").ok());
    EXPECT_EQ(find_distro_record("restored")->default_uid, 1000u);
    EXPECT_EQ(find_distro_record("copy")->default_uid, 1000u);
    EXPECT_EQ(reports.back(), "copy: imported");

    std::vector<std::pair<std::string, std::chrono::milliseconds>> probes;
    for (const auto& read : limits.reads()) {
        auto id = std::find(read.args.begin(), read.args.end(), "id");
        if (id != read.args.end() && std::next(id) != read.args.end() && *std::next(id) == "-un")
            probes.emplace_back(read.args.at(2), read.limit);
    }
    EXPECT_EQ(probes,
              (std::vector<std::pair<std::string, std::chrono::milliseconds>>{
                  {"restored", std::chrono::minutes(5)}, {"copy", std::chrono::minutes(5)}}));
}

TEST_F(BackupTest, ImportFailures) {
    add_distro("dev");
    auto backup = write_backup(host.root / "b.tar", {{"0", "root"}});
    // A registered name fails before the file is looked at.
    expect_error(import_distribution("dev", host.root / "missing.tar"), "dev: already registered");
    expect_error(import_distribution("new", host.root / "missing.tar"),
                 (host.root / "missing.tar").string() + ": no such file");
    expect_error(import_distribution("new", host.root), host.root.string() + ": no such file");
    EXPECT_TRUE(calls_starting("--import").empty());

    // A new name ends up in a folder path: it is checked before anything is created.
    for (const std::string bad : {"..", "a/b", "cache", "x y"}) {
        auto status = import_distribution(bad, backup);
        ASSERT_FALSE(status.ok()) << bad;
        EXPECT_EQ(status.error().text(), bad + ": invalid distribution name");
    }
    EXPECT_FALSE(fs::exists(host.data_dir()));

    host.set_switch("import-fails");
    expect_error(import_distribution("new", backup),
                 "new: import failed — The operation could not be completed because the vhdx is "
                 "corrupt.");
    EXPECT_TRUE(fs::is_directory(host.data_dir() / "new")); // the folder stays for a retry
}

TEST_F(BackupTest, CloneCopiesThroughATarballThatDoesNotOutliveIt) {
    add_distro("dev", "Running");
    ASSERT_TRUE(clone_distribution("dev", "copy").ok());
    EXPECT_EQ(reports.size(), 5u);
    EXPECT_EQ(reports[0], "dev: stopping before export ...");
    EXPECT_EQ(reports[1], "dev: exporting to dev.tar ...");
    EXPECT_EQ(reports[2].rfind("dev: exported ", 0), 0u);
    EXPECT_EQ(reports[3], "copy: importing dev.tar ...");
    EXPECT_EQ(reports[4], "copy: imported");
    EXPECT_EQ(distro("dev")["state"], "Stopped");
    EXPECT_EQ(distro("copy")["base_path"], (host.data_dir() / "copy").string());
    EXPECT_EQ(find_distro_record("copy")->default_uid, 1000u);
    EXPECT_TRUE(temp_entries().empty());
}

TEST_F(BackupTest, CloneFailuresLeaveNoTemporaryFolder) {
    add_distro("dev");
    add_distro("taken");
    expect_error(clone_distribution("ghost", "copy"), "ghost: not registered");
    expect_error(clone_distribution("dev", "taken"), "taken: already registered");
    expect_error(clone_distribution("dev", "../up"), "../up: invalid distribution name");
    EXPECT_TRUE(calls_starting("--export").empty());

    host.set_switch("export-fails");
    ASSERT_FALSE(clone_distribution("dev", "copy").ok());
    host.clear_switch("export-fails");
    host.set_switch("import-fails");
    ASSERT_FALSE(clone_distribution("dev", "copy").ok());
    EXPECT_TRUE(temp_entries().empty());
}

} // namespace
} // namespace karv
