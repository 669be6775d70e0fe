// The disk and backup subcommands through the real karv executable against the simulated host:
// what each prints, and its exit status.

#include "cli/table.hpp"
#include "core/disk_fixture.hpp"
#include "core/info/human_size.hpp"

#include <functional>
#include <optional>

namespace karv {
namespace {

namespace fs = std::filesystem;
using test::Calls;

class DiskCommands : public test::DiskTest {
  protected:
    struct Run {
        std::string out, err;
        int status;
    };
    Run karv(std::vector<std::string> args) const {
        auto r = host.run_karv(args);
        return {r.stdout_text, r.stderr_text, r.exit_code};
    }
    // The stand-in's folder of the Lxss key.
    fs::path lxss_dir() const {
        return host.host / "karv-host" / "registry" / "HKCU" / "Software" / "Microsoft" /
               "Windows" / "CurrentVersion" / "Lxss";
    }
    // How to run a program as a user who may not read `path`: as this user, or, where this one
    // reads it all the same (root), as nobody (uid 65534) through setpriv, with this host's
    // folder given to nobody. None when no such user is to be had here.
    std::optional<Args> user_who_may_not_read(const fs::path& path) const {
        auto tool = [](const std::string& name) -> std::optional<std::string> {
            for (const char* dir : {"/usr/bin/", "/bin/", "/usr/sbin/", "/sbin/"})
                if (fs::exists(dir + name))
                    return dir + name;
            return std::nullopt;
        };
        auto test = tool("test"), setpriv = tool("setpriv"), chown = tool("chown");
        if (!test)
            return std::nullopt;
        auto may_read = [&](Args user) {
            user.insert(user.end(), {*test, "-r", path.string()});
            auto run = run_captured(user);
            return !run.ok() || run->exit_code != 1;
        };
        if (!may_read({}))
            return Args{};
        if (!setpriv || !chown)
            return std::nullopt;
        const Args nobody{*setpriv, "--reuid=65534", "--regid=65534", "--clear-groups"};
        auto given = run_captured({*chown, "-R", "65534:65534", host.root.string()});
        if (!given.ok() || given->exit_code != 0 || may_read(nobody))
            return std::nullopt;
        return nobody;
    }
    // A subkey of Lxss as WSL may leave one: `set` gives it its values.
    void add_subkey(const std::string& guid,
                    const std::function<void(const platform::RegistryKey&)>& set) const {
        auto lxss = platform::RegistryKey::create_current_user(lxss_key_path);
        ASSERT_TRUE(lxss.ok());
        auto key = lxss->create_subkey(guid);
        ASSERT_TRUE(key.ok());
        set(*key);
    }
};

TEST_F(DiskCommands, ExportRestoreAndClone) {
    add_distro("dev", "Running");
    auto file = host.root / "backups" / "dev.tar";
    auto exported = karv({"export", "dev", file.string()});
    EXPECT_EQ(exported.status, 0) << exported.err;
    // The terminate run shares the console, so wsl.exe's own words show between the lines.
    EXPECT_EQ(exported.out, "dev: stopping before export ...\n"
                            "The operation completed successfully. \r\n"
                            "dev: exporting to dev.tar ...\n"
                            "dev: exported " +
                                human_size(fs::file_size(file)) + "\n");
    EXPECT_EQ(exported.err, "");

    auto restored = karv({"restore", "again", file.string()});
    EXPECT_EQ(restored.status, 0) << restored.err;
    EXPECT_EQ(restored.out, "again: importing dev.tar ...\nagain: imported\n");
    EXPECT_EQ(distro("again")["base_path"], (host.data_dir() / "again").string());

    auto cloned = karv({"clone", "dev", "copy"});
    EXPECT_EQ(cloned.status, 0) << cloned.err;
    EXPECT_NE(cloned.out.find("copy: importing dev.tar ...\ncopy: imported\n"), std::string::npos);
    EXPECT_EQ(distro("copy")["base_path"], (host.data_dir() / "copy").string());

    auto failed = karv({"export", "ghost", file.string()});
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.out, "");
    EXPECT_EQ(failed.err, "error: ghost: not registered\n");
}

// Names WSL may hold that lead out of a folder or to a device: clone, whose temporary tarball
// is named after the source, refuses them before it writes anything; export, which writes only
// the file it is given, still works; create refuses them as new names.
TEST_F(DiskCommands, ANameThatIsNoFileNameLeadsNowhereOutsideItsFolder) {
    const std::vector<std::string> names = {"../../escaped",
                                            "..\\..\\escaped",
                                            (host.root / "outside" / "shadow").string(),
                                            "C:escaped",
                                            "NUL",
                                            "con.tar",
                                            "COM1",
                                            "..",
                                            "."};
    for (std::size_t i = 0; i < names.size(); ++i)
        add_distro(names[i], "Stopped", host.root / "disks" / std::to_string(i));

    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        auto cloned = karv({"clone", names[i], "copy" + std::to_string(i)});
        EXPECT_EQ(cloned.status, 1);
        EXPECT_EQ(cloned.out, "");
        EXPECT_EQ(cloned.err, "error: " + names[i] + ": not usable as a file or folder name\n");

        auto file = host.root / "backups" / (std::to_string(i) + ".tar");
        auto exported = karv({"export", names[i], file.string()});
        EXPECT_EQ(exported.status, 0) << exported.err;
        EXPECT_TRUE(fs::is_regular_file(file));
    }
    for (const auto& call : wsl_calls())
        EXPECT_NE(call.front(), "--import") << call[1];

    // Every file written is one of the backups asked for, or the simulated host's own.
    for (const auto& entry : fs::recursive_directory_iterator(host.root)) {
        auto relative = entry.path().lexically_relative(host.root).generic_string();
        if (entry.is_regular_file() && !relative.starts_with("state/") &&
            !relative.starts_with("host/") && !relative.starts_with("disks/") &&
            !relative.starts_with("backups/") && relative != "seed-backup.tar")
            ADD_FAILURE() << relative;
    }
    EXPECT_TRUE(fs::is_empty(host.temp));
    EXPECT_FALSE(fs::exists(host.root / "outside"));
    for (const auto& entry : fs::directory_iterator(host.root.parent_path()))
        EXPECT_EQ(entry.path().filename().string().find("escaped"), std::string::npos)
            << entry.path();

    for (std::string name : {"CON", "nul.tar", "com1", "LPT9.x"}) {
        auto created = karv({"create", name});
        EXPECT_EQ(created.status, 1);
        EXPECT_EQ(created.err, "error: " + name + ": not usable as a file or folder name\n");
    }
    for (std::string name : {"../../escaped", "/etc/shadow", "C:x"}) {
        auto created = karv({"create", name});
        EXPECT_EQ(created.status, 1);
        EXPECT_EQ(created.err, "error: " + name + ": invalid distribution name\n");
    }
    EXPECT_FALSE(fs::exists(host.data_dir()));
    EXPECT_FALSE(fs::exists(host.profile / ".cloud-init"));
}

// What could not be done is said, with status 1; the restored machine stays registered, and a
// disk that WSL still holds is not touched.
TEST_F(DiskCommands, UnfinishedRestoresAndShutdownsFailTheCommand) {
    add_distro("dev");
    auto file = host.root / "dev.tar";
    ASSERT_EQ(karv({"export", "dev", file.string()}).status, 0);
    host.set_switch("fault-wsl.exe", "fail id -un");
    for (const std::string command : {"restore", "clone"}) {
        auto run = command == "restore" ? karv({"restore", "again", file.string()})
                                        : karv({"clone", "dev", "copy"});
        std::string name = command == "restore" ? "again" : "copy";
        EXPECT_EQ(run.status, 1) << command;
        EXPECT_EQ(run.out.find(name + ": imported\n"), std::string::npos) << run.out;
        EXPECT_EQ(run.err, "error: " + name +
                               ": imported, but its default user could not be read — simulated "
                               "failure of wsl.exe\n");
        EXPECT_EQ(distro(name)["name"], name) << command;
    }
    host.clear_switch("fault-wsl.exe");

    host.set_switch("shutdown-fails");
    const std::string notice =
        "stopping WSL entirely — the disk stays attached to the shared VM until it stops\n";
    for (const std::string command : {"compact", "sparse"}) {
        auto run = karv({command, "dev"});
        EXPECT_EQ(run.status, 1) << command;
        EXPECT_EQ(run.out, notice) << command;
        EXPECT_EQ(run.err, "error: dev: could not shut WSL down — The virtual machine could not be "
                           "stopped.\n")
            << command;
    }
    EXPECT_EQ(prompts(), 0u);
    for (const auto& call : wsl_calls())
        EXPECT_NE(call[0], "--manage");
}

// Only id's own "no such user" (status 1, nothing on standard output) tells that the machine
// has no uid 1000. Any other answer leaves its default user unknown: the command fails instead
// of reporting a machine that would log in as root.
TEST_F(DiskCommands, ADefaultUserProbeThatFailsIsNoMissingUser) {
    add_distro("dev"); // uid 1000 is box
    add_distro("bare");
    auto all = distros();
    for (auto& d : all)
        if (d["name"] == "bare")
            d["users"] = {{"0", "root"}};
    test::write_file(host.state / "distros.json", all.dump());
    const std::map<std::string, fs::path> backups = {
        {"dev", host.root / "dev.tar"},
        {"bare", write_backup(host.root / "bare.tar", {{"0", "root"}})}};
    ASSERT_EQ(karv({"export", "dev", backups.at("dev").string()}).status, 0);

    struct Case {
        std::string switch_name, value;
        std::string source; // whose backup is restored or cloned
        std::string reason;
    };
    const std::string id_message = "id: \xe2\x80\x98"
                                   "1000\xe2\x80\x99: no such user";
    const Case cases[] = {
        {"fault-wsl.exe", "fail id -un 1000", "dev", "simulated failure of wsl.exe"},
        // wsl.exe's own errors come on standard output.
        {"fault-wsl.exe", "fail-out id -un 1000", "dev", "simulated failure of wsl.exe"},
        {"fault-wsl.exe", "crash id -un 1000", "dev", "exit code "},
        {"fault-wsl.exe", "garbage id -un 1000", "dev", "the answer could not be decoded"},
        {"fault-wsl.exe", "silent id -un 1000", "dev", "exit code 0"},
        {"id-message", "stdout", "bare", id_message},
        {"id-message", "both", "bare", id_message},
    };
    int n = 0;
    for (const auto& c : cases) {
        for (const std::string command : {"restore", "clone"}) {
            std::string name = command + std::to_string(n++);
            SCOPED_TRACE(c.value + " " + command);
            host.set_switch(c.switch_name, c.value);
            auto run = command == "restore" ? karv({"restore", name, backups.at(c.source).string()})
                                            : karv({"clone", c.source, name});
            host.clear_switch(c.switch_name);
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.out.find(name + ": imported\n"), std::string::npos) << run.out;
            std::string lead =
                "error: " + name + ": imported, but its default user could not be read — ";
            if (c.reason == "exit code ")
                EXPECT_TRUE(run.err.starts_with(lead + c.reason)) << run.err;
            else
                EXPECT_EQ(run.err, lead + c.reason + "\n");
            EXPECT_EQ(distro(name)["name"], name) << "the imported machine stays";
            auto record = find_distro_record(name);
            ASSERT_TRUE(record.ok());
            EXPECT_EQ(record->default_uid, 0u);
        }
    }

    // id's message on standard error alone: no uid 1000, which is no error.
    auto plain = karv({"restore", "plain", backups.at("bare").string()});
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.out, "plain: importing bare.tar ...\nplain: imported\n");
    auto with_box = karv({"restore", "boxed", backups.at("dev").string()});
    EXPECT_EQ(with_box.status, 0) << with_box.err;
    EXPECT_EQ(find_distro_record("boxed")->default_uid, 1000u);
}

TEST_F(DiskCommands, MoveRefusesAnotherMachinesFolder) {
    add_distro("dev");
    auto dev2 = add_distro("dev2");
    test::write_file(dev2 / "ext4.vhdx", "dev2's data");
    auto moved = karv({"move", "dev", dev2.string()});
    EXPECT_EQ(moved.status, 1);
    EXPECT_EQ(moved.out, "");
    EXPECT_EQ(moved.err, "error: dev: " + dev2.string() +
                             " is where dev2 keeps its disk — choose another folder\n");
    EXPECT_EQ(test::read_file(dev2 / "ext4.vhdx"), "dev2's data");
    EXPECT_EQ(distro("dev")["base_path"], (host.root / "disks" / "dev").string());
    EXPECT_EQ(prompts(), 0u);

    // Below dev2's folder, which a delete of dev2 removes; and box's old folder in the data
    // folder after box moved away, which a delete of box removes.
    add_distro("box", "Stopped", host.data_dir() / "box");
    ASSERT_EQ(karv({"move", "box", (host.root / "elsewhere").string()}).status, 0);
    const struct {
        fs::path target;
        std::string error;
    } cases[] = {
        {dev2 / "sub", "dev: " + (dev2 / "sub").string() + " is inside " + dev2.string() +
                           ", where dev2 keeps its disk — choose another folder"},
        {host.data_dir() / "box", "dev: " + (host.data_dir() / "box").string() +
                                      " is karv's folder for box — choose another folder"},
        // Two slashes begin no share here: "//x" is the folder "/x".
        {"/" + (dev2 / "sub").string(), "dev: /" + (dev2 / "sub").string() + " is inside " +
                                            dev2.string() +
                                            ", where dev2 keeps its disk — choose another folder"},
    };
    for (const auto& c : cases) {
        auto refused = karv({"move", "dev", c.target.string()});
        EXPECT_EQ(refused.status, 1) << c.target;
        EXPECT_EQ(refused.out, "") << c.target;
        EXPECT_EQ(refused.err, "error: " + c.error + "\n");
    }
    EXPECT_EQ(distro("dev")["base_path"], (host.root / "disks" / "dev").string());
    EXPECT_FALSE(fs::exists(dev2 / "sub"));
    EXPECT_EQ(prompts(), 1u) << "box's move only";
}

// A link in a machine's data folder goes as a link: what it leads to, another machine's folder
// or disk, stays.
TEST_F(DiskCommands, DeleteRemovesALinkInTheFolderAsALink) {
    auto data = host.data_dir();
    auto dev2 = add_distro("dev2");
    test::write_file(dev2 / "ext4.vhdx", "dev2's data");
    add_distro("web", "Stopped", data / "web");
    fs::create_directory_symlink(dev2, data / "web" / "to-dev2");
    fs::create_symlink(dev2 / "ext4.vhdx", data / "web" / "dev2-disk");

    auto deleted = karv({"delete", "web"});
    EXPECT_EQ(deleted.status, 0) << deleted.err;
    EXPECT_EQ(deleted.out.find("kept"), std::string::npos) << deleted.out;
    EXPECT_FALSE(fs::exists(fs::symlink_status(data / "web")));
    EXPECT_EQ(test::read_file(dev2 / "ext4.vhdx"), "dev2's data");
}

// When a machine's record cannot be read, or the registry key at all, the data folder of a
// deleted machine may hold that machine's disk: it stays, and the line says why. The machine is
// unregistered and its seed goes as always.
TEST_F(DiskCommands, DeleteKeepsTheFolderWhenTheRegistryCannotBeReadWhole) {
    auto data = host.data_dir();
    auto lxss = lxss_dir();
    const std::string record_unread = " — the WSL registry record {unreadable} could not be read "
                                      "to see whether it holds that machine's disk\n";
    const std::string unnamed_unread = " — a WSL registry record could not be read to see whether "
                                       "it holds that machine's disk\n";
    const struct {
        std::string label;
        std::function<void()> damage;
        std::string why;
    } cases[] = {
        // The stand-in registry cannot open a key whose values are not a JSON object, or whose
        // values path is no file, as Windows cannot open a key whose security denies reading it.
        {"a record that cannot be opened",
         [&] { test::write_file(lxss / "{unreadable}" / "values.json", "{not json"); },
         record_unread},
        {"a record whose values path is a folder",
         [&] { fs::create_directories(lxss / "{unreadable}" / "values.json"); }, record_unread},
        {"a subkey whose name is not text", [&] { fs::create_directories(lxss / "\xff\xfe"); },
         unnamed_unread},
        {"the key itself", [&] { test::write_file(lxss / "values.json", "[]"); },
         " — the WSL registry key could not be read to see whether it holds another machine's "
         "disk\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        add_distro("web", "Stopped", data / "web");
        // The disk of a machine whose record is not read.
        test::write_file(data / "web" / "sub" / "ext4.vhdx", "its data");
        auto seed = host.profile / ".cloud-init" / "web.user-data";
        test::write_file(seed, "#cloud-config\n");
        c.damage();

        auto deleted = karv({"delete", "web"});
        EXPECT_EQ(deleted.status, 0) << deleted.err;
        EXPECT_TRUE(deleted.out.ends_with("web: kept " + (data / "web").string() + c.why))
            << deleted.out;
        EXPECT_EQ(deleted.err, "");
        EXPECT_EQ(distro("web"), nullptr);
        EXPECT_EQ(test::read_file(data / "web" / "sub" / "ext4.vhdx"), "its data");
        EXPECT_FALSE(fs::exists(seed));
        fs::remove_all(data / "web");
        fs::remove_all(lxss);
    }
}

// Machines whose disks earlier moves put into another machine's data folder (a move is refused
// there now): deleting that other machine keeps the folder and says why; its seed goes as
// always.
TEST_F(DiskCommands, DeleteKeepsAFolderThatHoldsAnotherMachinesDisk) {
    auto data = host.data_dir();
    fs::create_directories(host.appdata);
    fs::create_directory_symlink(host.appdata, host.root / "appdata-link");
    const struct {
        std::string deleted;
        fs::path deleted_disk;
        std::string other;
        fs::path other_folder;
    } cases[] = {
        // dev moved below dev2's folder.
        {"dev2", data / "dev2", "dev", data / "dev2" / "sub"},
        // box moved away, then dev1 into box's old folder.
        {"box", host.root / "elsewhere" / "box", "dev1", data / "box"},
        // Registered through a link to the data folder's parent, deeper down.
        {"web", data / "web", "dev3", host.root / "appdata-link" / "karv" / "web" / "a" / "b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.deleted);
        add_distro(c.deleted, "Stopped", c.deleted_disk);
        fs::create_directories(data / c.deleted);
        add_distro(c.other, "Stopped", c.other_folder);
        test::write_file(c.other_folder / "ext4.vhdx", c.other + "'s data");
        auto seed = host.profile / ".cloud-init" / (c.deleted + ".user-data");
        test::write_file(seed, "#cloud-config\n");

        auto deleted = karv({"delete", c.deleted});
        EXPECT_EQ(deleted.status, 0) << deleted.err;
        EXPECT_TRUE(deleted.out.ends_with(c.deleted + ": kept " + (data / c.deleted).string() +
                                          " — it holds the disk of " + c.other + "\n"))
            << deleted.out;
        EXPECT_EQ(deleted.err, "");
        EXPECT_EQ(distro(c.deleted), nullptr);
        EXPECT_EQ(test::read_file(c.other_folder / "ext4.vhdx"), c.other + "'s data");
        EXPECT_FALSE(fs::exists(seed));
    }

    // A data folder that holds no other machine's disk goes, with no word about it; subkeys that
    // give neither a name nor a folder are no reason to keep it.
    add_distro("plain", "Stopped", data / "plain");
    add_subkey("{no-name-no-folder}", [](const auto&) {});
    add_subkey("{empty-name}", [](const platform::RegistryKey& key) {
        ASSERT_TRUE(key.set_string("DistributionName", "").ok());
        ASSERT_TRUE(key.set_dword("Version", 2).ok());
    });
    auto deleted = karv({"delete", "plain"});
    EXPECT_EQ(deleted.status, 0) << deleted.err;
    EXPECT_EQ(deleted.out.find("kept"), std::string::npos) << deleted.out;
    EXPECT_FALSE(fs::exists(data / "plain"));
}

// A subkey that names no distribution but gives a folder: WSL may keep a disk there, so every
// command treats that folder as another machine's.
TEST_F(DiskCommands, ARecordThatNamesNoDistributionStillHoldsItsFolder) {
    auto data = host.data_dir();
    add_distro("dev");
    auto held = data / "newbox";
    test::write_file(data / "cache" / "ubuntu-noble-wsl-amd64-wsl.rootfs.tar.gz",
                     "a small stand-in root file system");
    auto backup = write_backup(host.root / "backup.tar", {{"0", "root"}, {"1000", "box"}});
    using Key = platform::RegistryKey;
    const struct {
        std::string label;
        std::function<void(const Key&)> name;
        std::string base_path;
    } kinds[] = {
        {"no DistributionName", [](const Key&) {}, held.string()},
        {"an empty DistributionName",
         [](const Key& key) { ASSERT_TRUE(key.set_string("DistributionName", "").ok()); },
         held.string()},
        {"a DistributionName that is no text",
         [](const Key& key) { ASSERT_TRUE(key.set_dword("DistributionName", 7).ok()); },
         held.string()},
        // Two slashes begin no share here: "//x" is the folder "/x".
        {"a BasePath that begins with two slashes", [](const Key&) {}, "/" + held.string()},
    };
    int n = 0;
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.label);
        const std::string guid = "{nameless-" + std::to_string(n) + "}";
        const std::string whose = "the nameless WSL registry record " + guid;
        add_subkey(guid, [&](const Key& key) {
            kind.name(key);
            ASSERT_TRUE(key.set_string("BasePath", kind.base_path).ok());
        });
        fs::create_directories(held);

        // Create, restore and clone of newbox would import into that folder.
        const std::vector<std::vector<std::string>> imports = {
            {"create", "newbox"},
            {"restore", "newbox", backup.string()},
            {"clone", "dev", "newbox"}};
        for (const auto& args : imports) {
            auto run = karv(args);
            EXPECT_EQ(run.status, 1) << args[0];
            EXPECT_EQ(run.err, "error: newbox: " + held.string() + " is where " + whose +
                                   " keeps its disk — choose another name\n")
                << args[0];
        }
        EXPECT_EQ(distro("newbox"), nullptr);
        // A move below it, an export over its disk.
        auto moved = karv({"move", "dev", (held / "deeper").string()});
        EXPECT_EQ(moved.status, 1);
        EXPECT_EQ(moved.err, "error: dev: " + (held / "deeper").string() + " is inside " +
                                 kind.base_path + ", where " + whose +
                                 " keeps its disk — choose another folder\n");
        auto exported = karv({"export", "dev", (held / "ext4.vhdx").string(), "--vhd"});
        EXPECT_EQ(exported.status, 1);
        EXPECT_EQ(exported.err, "error: dev: " + (held / "ext4.vhdx").string() +
                                    " is the disk of " + whose + " — choose another file\n");
        for (const auto& call : wsl_calls())
            EXPECT_TRUE(call.front() != "--import" && call.front() != "--export") << call.front();
        EXPECT_EQ(prompts(), 0u);
        EXPECT_FALSE(fs::exists(held / "deeper"));

        // The delete of the machine whose data folder it is keeps that folder.
        add_distro("newbox", "Stopped", host.root / "disks" / ("newbox" + std::to_string(n)));
        test::write_file(held / "ext4.vhdx", "its data");
        auto deleted = karv({"delete", "newbox"});
        EXPECT_EQ(deleted.status, 0) << deleted.err;
        EXPECT_TRUE(deleted.out.ends_with("newbox: kept " + held.string() +
                                          " — it holds the disk of " + whose + "\n"))
            << deleted.out;
        EXPECT_EQ(test::read_file(held / "ext4.vhdx"), "its data");

        fs::remove(held / "ext4.vhdx");
        ASSERT_TRUE(
            platform::RegistryKey::create_current_user(lxss_key_path)->delete_subkey(guid).ok());
        clear_calls();
        ++n;
    }
}

// While a record, or the key, cannot be read, an existing file may be the disk of the machine
// it holds: an export writes over none, and names what it could not read. A new file is
// written as always.
TEST_F(DiskCommands, ExportWritesOverNoExistingFileWhileARecordCannotBeRead) {
    add_distro("dev");
    auto dev2 = add_distro("dev2");
    test::write_file(dev2 / "ext4.vhdx", "dev2's data");
    auto older = host.root / "backups" / "older.tar";
    test::write_file(older, "an older backup");
    auto lxss = lxss_dir();
    const std::string guid = distro("dev2")["guid"];
    const auto dev2_values = lxss / guid / "values.json";
    const auto saved_dev2 = test::read_file(dev2_values);
    const auto saved_lxss = test::read_file(lxss / "values.json");
    const struct {
        std::string label;
        std::function<void()> damage, repair;
        std::string what;
        bool dev2_read; // dev2's record is still read: its disk is known as such
    } cases[] = {
        {"dev2's values are no JSON object", [&] { test::write_file(dev2_values, "{not json"); },
         [&] { test::write_file(dev2_values, saved_dev2); }, "the WSL registry record " + guid,
         false},
        {"dev2's values path is a folder",
         [&] {
             fs::remove(dev2_values);
             fs::create_directories(dev2_values);
         },
         [&] {
             fs::remove_all(dev2_values);
             test::write_file(dev2_values, saved_dev2);
         },
         "the WSL registry record " + guid, false},
        {"a subkey whose name is not text", [&] { fs::create_directories(lxss / "\xff\xfe"); },
         [&] { fs::remove_all(lxss / "\xff\xfe"); }, "a WSL registry record", true},
        {"the key itself", [&] { test::write_file(lxss / "values.json", "[]"); },
         [&] { test::write_file(lxss / "values.json", saved_lxss); }, "the WSL registry key",
         false},
        // Two records that cannot be opened: the message names the first one listed ("{0-"
        // comes before every GUID), dev2's later.
        {"two records that cannot be opened",
         [&] {
             test::write_file(lxss / "{0-unreadable}" / "values.json", "{not json");
             test::write_file(dev2_values, "{not json");
         },
         [&] {
             fs::remove_all(lxss / "{0-unreadable}");
             test::write_file(dev2_values, saved_dev2);
         },
         "the WSL registry record {0-unreadable}", false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        c.damage();
        for (const auto& [file, vhd] : {std::pair{dev2 / "ext4.vhdx", true}, {older, false}}) {
            std::vector<std::string> args{"export", "dev", file.string()};
            if (vhd)
                args.push_back("--vhd");
            auto run = karv(args);
            EXPECT_EQ(run.status, 1) << file;
            EXPECT_EQ(run.out, "") << file;
            if (vhd && c.dev2_read)
                EXPECT_EQ(run.err, "error: dev: " + file.string() +
                                       " is the disk of dev2 — choose another file\n");
            else
                EXPECT_EQ(run.err, "error: dev: " + file.string() + " already exists, and " +
                                       c.what +
                                       " could not be read to see whether it is a machine's disk "
                                       "— choose another file\n");
        }
        auto fresh = host.root / "backups" / ("new-" + std::to_string(n++) + ".tar");
        auto written = karv({"export", "dev", fresh.string()});
        EXPECT_EQ(written.status, 0) << written.err;
        EXPECT_TRUE(fs::is_regular_file(fresh));
        c.repair();
    }
    EXPECT_EQ(test::read_file(dev2 / "ext4.vhdx"), "dev2's data");
    EXPECT_EQ(test::read_file(older), "an older backup");
    std::size_t exports = 0;
    for (const auto& call : wsl_calls())
        exports += call.front() == "--export";
    EXPECT_EQ(exports, std::size(cases)) << "the new files only";
}

// What a user without the right to read a record meets. dev's disk lies in box's data folder
// and dev's record, or the listing of the key, is closed to the user: the stand-in opens no key
// whose folder or values it may not read and takes no unfinished listing for the whole key, so
// neither an export nor box's delete reaches dev's disk. Run as such a user: this one, or
// nobody where this one reads everything (root, in CI).
TEST_F(DiskCommands, ARecordTheUserMayNotReadKeepsItsDisk) {
    auto data = host.data_dir();
    add_distro("web");
    const std::string record_unread = " could not be read to see whether it holds that "
                                      "machine's disk";
    const std::string key_unread = "the WSL registry key could not be read to see whether it "
                                   "holds another machine's disk";
    const struct {
        std::string label;
        std::function<fs::path(const std::string& guid)> closed;
        fs::perms rights; // what the owner keeps
        bool whole_key;
    } cases[] = {
        {"dev's record", [&](const std::string& guid) { return lxss_dir() / guid; },
         fs::perms::none, false},
        {"dev's values", [&](const std::string& guid) { return lxss_dir() / guid / "values.json"; },
         fs::perms::none, false},
        {"the key's listing", [&](const std::string&) { return lxss_dir(); },
         fs::perms::owner_write | fs::perms::owner_exec, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string box = "box" + std::to_string(n), dev = "dev" + std::to_string(n);
        add_distro(box, "Stopped", data / box);
        auto dev_folder = add_distro(dev, "Stopped", data / box / "sub");
        test::write_file(dev_folder / "ext4.vhdx", "dev's data");
        auto closed = c.closed(distro(dev)["guid"].get<std::string>());
        auto rights = fs::status(closed).permissions();
        fs::permissions(closed, c.rights);
        auto user = user_who_may_not_read(closed);
        if (!user) {
            fs::permissions(closed, rights);
            GTEST_SKIP() << "no user here lacks the right to read " << closed;
        }
        auto as_user = [&](const std::vector<std::string>& args) {
            Args argv = *user;
            argv.push_back(KARV_EXE);
            argv.insert(argv.end(), args.begin(), args.end());
            auto run = run_captured(argv);
            EXPECT_TRUE(run.ok());
            return run.ok() ? std::move(run).value() : RunOutput{};
        };
        const std::string what =
            c.whole_key ? "the WSL registry key"
                        : "the WSL registry record " + distro(dev)["guid"].get<std::string>();

        auto disk = dev_folder / "ext4.vhdx";
        auto over = as_user({"export", "web", disk.string(), "--vhd"});
        EXPECT_EQ(over.exit_code, 1);
        EXPECT_EQ(over.stderr_text, "error: web: " + disk.string() + " already exists, and " +
                                        what +
                                        " could not be read to see whether it is a machine's "
                                        "disk — choose another file\n");
        auto fresh = host.root / "backups" / ("web" + std::to_string(n) + ".tar");
        auto written = as_user({"export", "web", fresh.string()});
        EXPECT_EQ(written.exit_code, 0) << written.stderr_text;
        EXPECT_TRUE(fs::is_regular_file(fresh));

        auto deleted = as_user({"delete", box});
        EXPECT_EQ(deleted.exit_code, 0) << deleted.stderr_text;
        EXPECT_TRUE(
            deleted.stdout_text.ends_with(box + ": kept " + (data / box).string() + " — " +
                                          (c.whole_key ? key_unread : what + record_unread) + "\n"))
            << deleted.stdout_text;
        EXPECT_EQ(distro(box), nullptr);

        fs::permissions(closed, rights);
        EXPECT_EQ(test::read_file(disk), "dev's data");
        ++n;
    }
}

// A machine moved into the data folder under a new name (an older karv let it): create, restore
// and clone of that name refuse before anything is downloaded, exported or imported.
TEST_F(DiskCommands, CreateRestoreAndCloneNeverImportOverADisk) {
    auto data = host.data_dir();
    auto taken = add_distro("dev", "Stopped", data / "newbox");
    test::write_file(taken / "ext4.vhdx", "dev's data");
    test::write_file(data / "cache" / "ubuntu-noble-wsl-amd64-wsl.rootfs.tar.gz",
                     "a small stand-in root file system");
    auto backup = write_backup(host.root / "backup.tar", {{"0", "root"}, {"1000", "box"}});
    const std::vector<std::vector<std::string>> commands = {
        {"create", "newbox"}, {"restore", "newbox", backup.string()}, {"clone", "dev", "newbox"}};
    auto expect_refused = [&](const std::string& why) {
        for (const auto& args : commands) {
            auto run = karv(args);
            EXPECT_EQ(run.status, 1) << args[0];
            EXPECT_EQ(run.out, "") << args[0];
            EXPECT_EQ(run.err, "error: newbox: " + taken.string() + why + "\n") << args[0];
        }
        EXPECT_EQ(distro("newbox"), nullptr);
        EXPECT_EQ(distro("dev")["base_path"], taken.string());
        for (const auto& call : wsl_calls())
            EXPECT_TRUE(call.front() != "--import" && call.front() != "--export") << call.front();
        EXPECT_FALSE(fs::exists(host.profile / ".cloud-init" / "newbox.user-data"));
        EXPECT_TRUE(fs::is_empty(host.temp));
    };
    expect_refused(" already holds an ext4.vhdx — choose another name");
    EXPECT_EQ(test::read_file(taken / "ext4.vhdx"), "dev's data");

    // Without its disk there the folder is still dev's: one folder never gets two machines.
    fs::remove(taken / "ext4.vhdx");
    expect_refused(" is where dev keeps its disk — choose another name");
    EXPECT_FALSE(fs::exists(taken / "ext4.vhdx"));

    // A machine registered at a folder above the new one is no reason to refuse it.
    add_distro("wide", "Stopped", host.appdata);
    auto restored = karv({"restore", "other", backup.string()});
    EXPECT_EQ(restored.status, 0) << restored.err;
    EXPECT_TRUE(fs::is_regular_file(data / "other" / "ext4.vhdx"));
}

// An export replaces whatever file is at its target: never a machine's disk, nor a file of the
// program's own.
TEST_F(DiskCommands, ExportNeverWritesOverADiskOrTheProgramsOwnFiles) {
    auto home = add_distro("dev");
    auto dev2 = add_distro("dev2");
    test::write_file(dev2 / "ext4.vhdx", "dev2's data");
    auto data = host.data_dir();
    const std::vector<fs::path> own = {
        data / "settings.json",
        host.profile / ".cloud-init" / "web.user-data",
        data / "cache" / "ubuntu-noble-wsl-amd64-wsl.rootfs.tar.gz",
    };
    for (const auto& file : own)
        test::write_file(file, file.filename().string() + " as it was");
    // A link that leads below the download cache.
    fs::create_directories(data / "cache" / "sub");
    fs::create_directory_symlink(data / "cache" / "sub", host.root / "cache-sub");

    const std::string is_own = " is one of karv's own files — choose another file";
    const struct {
        fs::path file;
        std::string why;
        bool vhd;
    } cases[] = {
        {dev2 / "ext4.vhdx", " is the disk of dev2 — choose another file", false},
        {home / ".." / "dev2" / "ext4.vhdx", " is the disk of dev2 — choose another file", true},
        {home / "ext4.vhdx", " is the disk of dev — choose another file", true},
        // Two slashes begin no share here: "//x" is the file "/x".
        {"/" + (dev2 / "ext4.vhdx").string(), " is the disk of dev2 — choose another file", true},
        {own[0], is_own, false},
        {own[1], is_own, false},
        {own[2], is_own, false},
        {data / "cache" / "dev.tar", is_own, false},
        {host.profile / ".cloud-init" / "web.USER-DATA", is_own, false},
        {host.root / "cache-sub" / "dev.tar", is_own, false},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"export", "dev", c.file.string()};
        if (c.vhd)
            args.push_back("--vhd");
        auto run = karv(args);
        EXPECT_EQ(run.status, 1) << c.file;
        EXPECT_EQ(run.out, "") << c.file;
        EXPECT_EQ(run.err, "error: dev: " + c.file.string() + c.why + "\n");
    }
    EXPECT_EQ(test::read_file(dev2 / "ext4.vhdx"), "dev2's data");
    EXPECT_EQ(fs::file_size(home / "ext4.vhdx"), 4096u);
    for (const auto& file : own)
        EXPECT_EQ(test::read_file(file), file.filename().string() + " as it was");
    EXPECT_FALSE(fs::exists(data / "cache" / "dev.tar"));
    EXPECT_FALSE(fs::exists(data / "cache" / "sub" / "dev.tar"));
    for (const auto& call : wsl_calls())
        EXPECT_NE(call.front(), "--export");

    // Typed relative from inside the folder of a machine whose disk is not there for now: still
    // that machine's disk.
    auto dev3 = add_distro("dev3");
    fs::remove(dev3 / "ext4.vhdx");
    auto saved = fs::current_path();
    fs::current_path(dev3);
    auto relative = karv({"export", "dev", "ext4.vhdx"});
    fs::current_path(saved);
    EXPECT_EQ(relative.status, 1);
    EXPECT_EQ(relative.err, "error: dev: ext4.vhdx is the disk of dev3 — choose another file\n");
    EXPECT_FALSE(fs::exists(dev3 / "ext4.vhdx"));

    // Beside another machine's disk is fine.
    auto beside = karv({"export", "dev", (dev2 / "dev.tar").string()});
    EXPECT_EQ(beside.status, 0) << beside.err;
    EXPECT_TRUE(fs::is_regular_file(dev2 / "dev.tar"));
    EXPECT_EQ(test::read_file(dev2 / "ext4.vhdx"), "dev2's data");
}

TEST_F(DiskCommands, MoveCompactSparseDefaultShutdown) {
    add_distro("dev");
    auto target = host.root / "D drive" / "dev";
    auto moved = karv({"move", "dev", target.string()});
    EXPECT_EQ(moved.status, 0) << moved.err;
    EXPECT_EQ(moved.out, "dev: moving disk to " + target.string() +
                             " (administrator permission required) ...\n"
                             "dev: disk is now at " +
                             target.string() + "\n");

    // The compaction's pauses are real in the executable: its declined path has none.
    host.set_switch("hyper-v");
    host.set_switch("uac", "decline");
    auto compacted = karv({"compact", "dev"});
    EXPECT_EQ(compacted.status, 1);
    EXPECT_EQ(compacted.out, "stopping WSL entirely — the disk stays attached to the shared VM "
                             "until it stops\n"
                             "dev: compacting 4 KB (administrator permission required) ...\n");
    EXPECT_EQ(compacted.err, "error: administrator permission was declined\n");

    clear_calls();
    const std::string notice =
        "stopping WSL entirely — the disk stays attached to the shared VM until it stops\n";
    EXPECT_EQ(karv({"sparse", "dev"}).out, notice + "dev: sparse disk enabled\n");
    EXPECT_EQ(karv({"sparse", "dev", "--off"}).out, notice + "dev: sparse disk disabled\n");
    Calls manage;
    for (const auto& call : wsl_calls())
        if (call[0] == "--manage")
            manage.push_back(call);
    EXPECT_EQ(manage, (Calls{{"--manage", "dev", "--set-sparse", "true", "--allow-unsafe"},
                             {"--manage", "dev", "--set-sparse", "false", "--allow-unsafe"}}));

    auto made_default = karv({"default", "dev"});
    EXPECT_EQ(made_default.status, 0);
    EXPECT_EQ(made_default.out, "dev: is now the default distribution\n");
    auto not_there = karv({"default", "ghost"});
    EXPECT_EQ(not_there.status, 1);
    EXPECT_EQ(not_there.err, "error: ghost: not registered\n");

    auto shut = karv({"shutdown"});
    EXPECT_EQ(shut.status, 0);
    EXPECT_EQ(shut.out, "WSL is shut down\n");
}

TEST_F(DiskCommands, OperatingSystemErrorsNameThePathTheyAreAbout) {
    add_distro("dev");
    auto tar = host.root / "dev.tar";
    ASSERT_EQ(karv({"export", "dev", tar.string()}).status, 0);
    // A file where a folder is needed makes every folder below it fail.
    auto blocker = host.root / "a file";
    test::write_file(blocker, "");
    test::write_file(host.data_dir() / "taken", "");
    const std::string hint = " — the path ends in a double quote: a backslash right before a "
                             "closing quote makes the quote part of the argument, so leave the "
                             "trailing backslash off (or double it)";
    const std::string not_a_folder = ": Not a directory (os error 20)";
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {{"move", "dev", (blocker / "disks").string()},
         "error: " + (blocker / "disks").string() + not_a_folder + "\n"},
        // As "C:\WSL Disks\" arrives from a Windows command line: the last backslash took the
        // closing quote into the word.
        {{"move", "dev", (blocker / "WSL Disks\"").string()},
         "error: " + (blocker / "WSL Disks\"").string() + not_a_folder + hint + "\n"},
        {{"export", "dev", (blocker / "out" / "dev.tar").string()},
         "error: " + (blocker / "out").string() + not_a_folder + "\n"},
        {{"restore", "taken", tar.string()},
         "error: " + (host.data_dir() / "taken").string() + not_a_folder + "\n"},
        // Only a path argument the error is about gets the hint.
        {{"default", "x\""}, "error: x\": not registered\n"},
        {{"export", "ghost", (host.root / "g.tar\"").string()}, "error: ghost: not registered\n"},
    };
    for (const auto& c : cases) {
        auto run = karv(c.args);
        EXPECT_EQ(run.status, 1) << c.args[0];
        EXPECT_EQ(run.err, c.err) << c.args[0];
    }
}

// An export to "C:\Temp\" (the path arriving as C:\Temp") fails without naming the path when
// wsl.exe writes nothing there or fails on it; the hint still names the likely cause.
TEST_F(DiskCommands, AnExportThatWroteNothingToAQuotedPathGetsTheHint) {
    add_distro("dev");
    const std::string hint = " — the path ends in a double quote: a backslash right before a "
                             "closing quote makes the quote part of the argument, so leave the "
                             "trailing backslash off (or double it)";
    const std::string quoted = (host.root / "Temp\"").string();
    const std::string plain = (host.root / "Temp").string();
    struct Case {
        std::string wsl_switch, path, err;
    };
    const std::string failed = "error: dev: export failed — The operation could not be completed "
                               "because the disk is full.";
    const Case cases[] = {
        {"export-lies", quoted, "error: dev: export produced no data" + hint + "\n"},
        {"export-lies", plain, "error: dev: export produced no data\n"},
        {"export-fails", quoted, failed + hint + "\n"},
        {"export-fails", plain, failed + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wsl_switch + " " + c.path);
        host.set_switch(c.wsl_switch);
        auto run = karv({"export", "dev", c.path});
        host.clear_switch(c.wsl_switch);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, c.err);
    }
}

TEST_F(DiskCommands, DisksPrintsATableOrSaysThereIsNone) {
    test::write_file(host.state / "disks.json",
                     R"({"boot": 0, "disks": [
                          {"DeviceID": "\\\\.\\PHYSICALDRIVE0", "Model": "Boot", "Size": 1,
                           "Index": 0, "InterfaceType": "SCSI"},
                          {"DeviceID": "\\\\.\\PHYSICALDRIVE1", "Model": "Stick", "Size": 512,
                           "Index": 1, "InterfaceType": "USB"},
                          {"DeviceID": "\\\\.\\PHYSICALDRIVE2", "Model": "Spare", "Size":
                           "2147483648", "Index": 2, "InterfaceType": "SCSI"}]})");
    auto listed = karv({"disks"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    auto table = cli::new_table({"Device", "Model", "Size", "Bus"});
    cli::add_table_row(table, {"\\\\.\\PHYSICALDRIVE1", "Stick", "512 B", "USB"});
    cli::add_table_row(table, {"\\\\.\\PHYSICALDRIVE2", "Spare", "2.00 GB", "SCSI"});
    EXPECT_EQ(listed.out, cli::render_table(table) + "\n");

    test::write_file(
        host.state / "disks.json",
        R"({"boot": 0, "disks": [{"DeviceID": "\\\\.\\PHYSICALDRIVE0", "Index": 0}]})");
    auto none = karv({"disks"});
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.out, "No mountable physical disks.\n");
}

// A boot query that answers text with exit code 0 but names no disk cannot tell which disk to
// leave out: disks fails rather than offer the boot disk for mounting.
TEST_F(DiskCommands, DisksFailsWhenTheBootQueryNamesNoDisk) {
    test::write_file(host.state / "disks.json",
                     R"({"boot": 0, "disks": [
                          {"DeviceID": "\\\\.\\PHYSICALDRIVE0", "Index": 0},
                          {"DeviceID": "\\\\.\\PHYSICALDRIVE1", "Index": 1}]})");
    for (const std::string output :
         {"WARNING: Get-CimInstance is slow today.\r\n", "WARNING: retrying\r\n0\r\n"}) {
        host.set_switch("powershell-boot-output", output);
        auto listed = karv({"disks"});
        EXPECT_EQ(listed.status, 1) << output;
        EXPECT_EQ(listed.out, "") << output;
        EXPECT_TRUE(listed.err.starts_with(
            "error: PowerShell Win32_DiskPartition query failed — WARNING: "))
            << listed.err;
    }
}

TEST_F(DiskCommands, MountDecidesImageOrDiskByTheTargetsEnding) {
    auto image = host.root / "DATA.VHDX";
    test::write_file(image, "vhdx");
    auto mounted = karv({"mount", image.string(), "--name", "data"});
    EXPECT_EQ(mounted.status, 0) << mounted.err;
    EXPECT_EQ(mounted.out, "mounted at /mnt/wsl/data\n");
    EXPECT_EQ(prompts(), 0u);

    auto disk = karv({"mount", "\\\\.\\PHYSICALDRIVE2", "-p", "1", "-t", "ext4"});
    EXPECT_EQ(disk.status, 0) << disk.err;
    EXPECT_EQ(disk.out, "mounting \\\\.\\PHYSICALDRIVE2 (administrator permission required) ...\n"
                        "mounted at /mnt/wsl/PHYSICALDRIVE2\n");

    auto bare = karv({"mount", "\\\\.\\PHYSICALDRIVE3", "--bare", "-p", "2"});
    EXPECT_EQ(bare.status, 0) << bare.err;
    EXPECT_EQ(bare.out, "mounting \\\\.\\PHYSICALDRIVE3 (administrator permission required) ...\n"
                        "mounted at (bare — the device is attached, nothing is mounted)\n");

    // Not an image by its ending: handed on as a physical disk.
    auto backup = host.root / "data.vhdx.bak";
    auto odd = karv({"mount", backup.string()});
    EXPECT_EQ(odd.status, 0) << odd.err;
    EXPECT_EQ(wsl_calls()[wsl_calls().size() - 1], (Calls::value_type{"--mount", backup.string()}));

    host.set_switch("mount-fails");
    auto failed = karv({"mount", "\\\\.\\PHYSICALDRIVE4"});
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.out,
              "mounting \\\\.\\PHYSICALDRIVE4 (administrator permission required) ...\n");
    EXPECT_EQ(failed.err, "error: \\\\.\\PHYSICALDRIVE4: mount failed — The disk is already "
                          "attached.\n");
}

TEST_F(DiskCommands, UnmountWithAndWithoutATarget) {
    auto all = karv({"unmount"});
    EXPECT_EQ(all.status, 0);
    EXPECT_EQ(all.out, "unmounted every mounted disk\n");
    auto one = karv({"unmount", "\\\\.\\PHYSICALDRIVE2"});
    EXPECT_EQ(one.status, 1);
    EXPECT_EQ(one.err, "error: unmount failed — The parameter is incorrect. \n");
    EXPECT_EQ(wsl_calls(), (Calls{{"--unmount"},
                                  {"--unmount", "\\\\.\\PHYSICALDRIVE2"},
                                  {"--unmount", "\\\\.\\PHYSICALDRIVE2"}}));
}

} // namespace
} // namespace karv
