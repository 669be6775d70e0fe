// Spellings of one folder that only Windows has, through karv.exe: a device prefix before the
// drive ("\\?\C:\…", "\\.\C:\…", "\??\C:\…"), a second drive letter for the folder (under Wine,
// Z: for the folders of drive C:) and a link that leads below a folder (under Wine, a Unix
// symbolic link, which Windows programs see as a reparse point), and a share of drive C:
// ("\\localhost\c$\…", "\\127.0.0.1\c$\…", also behind "\\?\UNC\" or "\\.\UNC\"; scripts/wine.sh
// gives Wine's prefix both shares). Each is the folder it names: no export, move or delete
// reaches another machine's disk through it.

#include "core/registry/registry.hpp"
#include "core/text/path_text.hpp"
#include "core/util/folder_place.hpp"
#include "registered_names.hpp"
#include "support/fake_host.hpp"
#include "win32_support.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace karv {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Wine's name of a Windows path on the Unix side; none outside Wine.
std::optional<std::string> unix_name(const fs::path& path) {
    using UnixName = char*(CDECL*)(LPCWSTR);
    auto convert = reinterpret_cast<UnixName>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name"));
    if (!convert)
        return std::nullopt;
    char* name = convert(path.c_str());
    if (!name)
        return std::nullopt;
    std::string text = name;
    HeapFree(GetProcessHeap(), 0, name);
    return text;
}

// The path through Wine's drive Z:, the Unix root: a second drive letter for the same folder.
std::optional<fs::path> z_spelling(const fs::path& path) {
    auto name = unix_name(path);
    if (!name)
        return std::nullopt;
    // Wine names drive C: through the prefix's "dosdevices/c:", a link to its drive_c.
    if (auto at = name->find("/dosdevices/c:/"); at != std::string::npos)
        name->replace(at, 15, "/drive_c/");
    std::string text = "Z:" + *name;
    for (char& c : text)
        if (c == '/')
            c = '\\';
    return path_from_utf8(text);
}

// The text with forward slashes, which Windows reads as separators too: "//server/share/…".
std::string slashed(std::string text) {
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

// The Unix name of a link at `link`, whose folder exists.
std::optional<std::string> unix_link_name(const fs::path& link) {
    auto folder = unix_name(link.parent_path());
    if (!folder)
        return std::nullopt;
    return *folder + "/" + path_text(link.filename());
}

// Starts a Unix program of the system under Wine; Wine gives no handle to wait on.
bool start_unix_program(const std::wstring& program, const std::vector<std::string>& args) {
    std::wstring command = L"\"" + program + L"\"";
    for (const auto& arg : args)
        command += L" \"" + path_from_utf8(arg).wstring() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                        nullptr, nullptr, &startup, &process))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

// Waits until the path is there (`present`) or gone, for up to five seconds.
bool wait_until(const fs::path& path, bool present) {
    for (int i = 0; i < 250; ++i) {
        if ((GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) == present)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// A Unix symbolic link at `link` that leads to `target`, made by the system's ln: Windows
// programs under Wine cannot make one (CreateSymbolicLinkW does nothing there).
bool make_unix_link(const fs::path& target, const fs::path& link) {
    auto from = unix_name(target);
    auto at = unix_link_name(link);
    return from && at && start_unix_program(L"Z:\\bin\\ln", {"-s", *from, *at}) &&
           wait_until(link, true);
}

// Removes the links by the system's rm: Wine removes what a link leads to when a Windows
// program removes the link. Their targets must still be there.
void remove_unix_links(const std::vector<fs::path>& links) {
    std::vector<std::string> args{"-f"};
    for (const auto& link : links)
        if (auto name = unix_link_name(link))
            args.push_back(*name);
    if (links.empty() || !start_unix_program(L"Z:\\bin\\rm", args))
        return;
    for (const auto& link : links)
        EXPECT_TRUE(wait_until(link, false)) << path_text(link);
}

class WindowsFolderSpellings : public win32_test::RegisteredNames {
  protected:
    const std::string dev = win32_test::unique_name("dev-");
    const std::string dev2 = win32_test::unique_name("dev2-");
    fs::path dev2_folder;
    fs::path data;

    void SetUp() override {
        if (!unix_name(host.root))
            GTEST_SKIP() << "the second drive letter and the links are Wine's";
        add(dev);
        dev2_folder = add(dev2);
        test::write_file(dev2_folder / "ext4.vhdx", "dev2's data");
        data = host.data_dir();
    }
    void TearDown() override {
        remove_unix_links(links);
        RegisteredNames::TearDown();
    }
    RunOutput karv(const std::vector<std::string>& args) const {
        return win32_test::karv_exe(args);
    }
    // A link at `link` to `target`, removed when the test ends.
    void link(const fs::path& target, const fs::path& at) {
        ASSERT_TRUE(make_unix_link(target, at)) << path_text(at);
        links.push_back(at);
    }
    // `path` through a share of drive C: (see share_spelling); a failure when there is none.
    std::string shared(const fs::path& path, const std::string& server,
                       const std::string& prefix = "\\\\") {
        auto spelled = win32_test::share_spelling(path, server, prefix);
        if (!spelled) {
            ADD_FAILURE() << "no share \\\\" << server << "\\c$ for " << path_text(path)
                          << " (scripts/wine.sh BUILD_DIR up gives the prefix one)";
            return path_text(path);
        }
        return *spelled;
    }
    // A link at host.root/<name> to `target`, which is created first.
    fs::path link_to(const fs::path& target, const std::string& name) {
        fs::create_directories(target);
        auto at = host.root / path_from_utf8(name);
        link(target, at);
        return at;
    }

  private:
    std::vector<fs::path> links;
};

TEST_F(WindowsFolderSpellings, ExportNeverWritesOverADiskSpelledAnotherWay) {
    const std::string disk = path_text(dev2_folder / "ext4.vhdx");
    const std::string is_dev2s = " is the disk of " + dev2 + " \xE2\x80\x94 choose another file";
    auto cache_sub = link_to(data / "cache" / "sub", "cache-sub");
    const struct {
        std::string typed;
        std::string shown; // what the message names
        std::string why;
        bool vhd;
    } cases[] = {
        {"\\\\?\\" + disk, disk, is_dev2s, false},
        {"\\\\.\\" + disk, disk, is_dev2s, true},
        {"\\??\\" + disk, disk, is_dev2s, false},
        {path_text(*z_spelling(dev2_folder / "ext4.vhdx")),
         path_text(*z_spelling(dev2_folder / "ext4.vhdx")), is_dev2s, false},
        {path_text(cache_sub / "dev.tar"), path_text(cache_sub / "dev.tar"),
         " is one of karv's own files \xE2\x80\x94 choose another file", false},
        // Through a share of drive C:, shown as the share, never as a folder of the current drive.
        {shared(dev2_folder / "ext4.vhdx", "localhost"),
         shared(dev2_folder / "ext4.vhdx", "localhost"), is_dev2s, false},
        {shared(dev2_folder / "ext4.vhdx", "localhost"),
         shared(dev2_folder / "ext4.vhdx", "localhost"), is_dev2s, true},
        {shared(dev2_folder / "ext4.vhdx", "127.0.0.1"),
         shared(dev2_folder / "ext4.vhdx", "127.0.0.1"), is_dev2s, true},
        {shared(dev2_folder / "ext4.vhdx", "localhost", "\\\\?\\UNC\\"),
         shared(dev2_folder / "ext4.vhdx", "localhost"), is_dev2s, false},
        {shared(dev2_folder / "ext4.vhdx", "127.0.0.1", "\\\\.\\UNC\\"),
         shared(dev2_folder / "ext4.vhdx", "127.0.0.1"), is_dev2s, true},
        {slashed(shared(dev2_folder / "ext4.vhdx", "localhost")),
         slashed(shared(dev2_folder / "ext4.vhdx", "localhost")), is_dev2s, true},
        {shared(data / "cache" / "dev.tar", "localhost"),
         shared(data / "cache" / "dev.tar", "localhost"),
         " is one of karv's own files \xE2\x80\x94 choose another file", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        std::vector<std::string> args{"export", dev, c.typed};
        if (c.vhd)
            args.push_back("--vhd");
        auto run = karv(args);
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(run.stdout_text, "");
        EXPECT_EQ(run.stderr_text, "error: " + dev + ": " + c.shown + c.why + "\n");
    }
    EXPECT_EQ(test::read_file(dev2_folder / "ext4.vhdx"), "dev2's data");
    EXPECT_FALSE(fs::exists(data / "cache" / "sub" / "dev.tar"));
    for (const auto& call : host.calls_of("wsl.exe"))
        EXPECT_NE(call.at(1), "--export");
}

TEST_F(WindowsFolderSpellings, MoveNeverOntoAnotherMachinesFolderSpelledAnotherWay) {
    auto inside = [&](const fs::path& shown, const fs::path& theirs, const std::string& whose) {
        return "error: " + dev + ": " + path_text(shown) + " is inside " + path_text(theirs) +
               whose + " \xE2\x80\x94 choose another folder\n";
    };
    const std::string dev2s = ", where " + dev2 + " keeps its disk";
    auto fast = link_to(dev2_folder / "inner", "fast");
    auto box_sub = link_to(data / "box" / "sub", "box-sub");
    auto cache_sub = link_to(data / "cache" / "sub", "cache-sub");
    auto z_dev2 = *z_spelling(dev2_folder);
    const struct {
        std::string typed;
        std::string error;
    } cases[] = {
        {"\\\\?\\" + path_text(dev2_folder / "sub"),
         inside(dev2_folder / "sub", dev2_folder, dev2s)},
        {"\\??\\" + path_text(dev2_folder / "sub" / "deeper"),
         inside(dev2_folder / "sub" / "deeper", dev2_folder, dev2s)},
        {"\\\\.\\" + path_text(dev2_folder), "error: " + dev + ": " + path_text(dev2_folder) +
                                                 " is where " + dev2 +
                                                 " keeps its disk \xE2\x80\x94 choose another "
                                                 "folder\n"},
        {path_text(z_dev2), "error: " + dev + ": " + path_text(z_dev2) + " is where " + dev2 +
                                " keeps its disk \xE2\x80\x94 choose another folder\n"},
        {path_text(fast), inside(fast, dev2_folder, dev2s)},
        {path_text(box_sub), inside(box_sub, data / "box", ", karv's folder for box")},
        {path_text(cache_sub), inside(cache_sub, data / "cache", ", karv's folder for cache")},
        // Through a share of drive C:.
        {shared(dev2_folder, "localhost"),
         "error: " + dev + ": " + shared(dev2_folder, "localhost") + " is where " + dev2 +
             " keeps its disk \xE2\x80\x94 choose another folder\n"},
        {shared(dev2_folder / "sub", "127.0.0.1", "\\\\?\\UNC\\"),
         inside(path_from_utf8(shared(dev2_folder / "sub", "127.0.0.1")), dev2_folder, dev2s)},
        {shared(data / "box" / "sub", "localhost", "\\\\.\\UNC\\"),
         inside(path_from_utf8(shared(data / "box" / "sub", "localhost")), data / "box",
                ", karv's folder for box")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        auto run = karv({"move", dev, c.typed});
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(run.stdout_text, "");
        EXPECT_EQ(run.stderr_text, c.error);
    }
    EXPECT_FALSE(fs::exists(dev2_folder / "sub"));
    for (const auto& call : host.calls_of("wsl.exe"))
        EXPECT_NE(call.at(1), "--manage");
    EXPECT_EQ(test::read_file(dev2_folder / "ext4.vhdx"), "dev2's data");

    // A folder typed with a device prefix is the folder without it, to wsl.exe and in the
    // report. Wine gives every process a full administrator token (see the end-to-end pass).
    host.set_env("KARV_HOST_ELEVATED", "1");
    auto target = host.root / "new home";
    auto moved = karv({"move", dev, "\\\\.\\" + path_text(target)});
    EXPECT_EQ(moved.exit_code, 0) << moved.stderr_text;
    EXPECT_THAT(moved.stdout_text, HasSubstr(dev + ": disk is now at " + path_text(target) + "\n"));
    EXPECT_THAT(host.calls_of("wsl.exe"),
                Contains(ElementsAre("wsl.exe", "--manage", dev, "--move", path_text(target))));
    EXPECT_TRUE(fs::is_regular_file(target / "ext4.vhdx"));
}

// A machine imported through drive Z:, or through a share of drive C:, into another machine's
// data folder: the other machine's delete keeps the folder.
TEST_F(WindowsFolderSpellings, DeleteKeepsAFolderThatHoldsADiskOfAnotherDrivesSpelling) {
    const std::function<fs::path(const fs::path&)> spellings[] = {
        [](const fs::path& path) { return *z_spelling(path); },
        [this](const fs::path& path) { return path_from_utf8(shared(path, "localhost")); },
        [this](const fs::path& path) {
            return path_from_utf8(shared(path, "127.0.0.1", "\\\\?\\UNC\\"));
        },
    };
    for (const auto& spelled : spellings) {
        const std::string web = win32_test::unique_name("web-");
        add(web, data / path_from_utf8(web));
        const std::string dev3 = win32_test::unique_name("dev3-");
        auto dev3_folder = add(dev3, spelled(data / path_from_utf8(web) / "sub"));
        SCOPED_TRACE(path_text(dev3_folder));
        test::write_file(dev3_folder / "ext4.vhdx", "dev3's data");

        auto deleted = karv({"delete", web});
        EXPECT_EQ(deleted.exit_code, 0) << deleted.stderr_text;
        EXPECT_THAT(deleted.stdout_text,
                    HasSubstr(web + ": kept " + path_text(data / path_from_utf8(web)) +
                              " \xE2\x80\x94 it holds the disk of " + dev3 + "\n"));
        EXPECT_EQ(test::read_file(data / path_from_utf8(web) / "sub" / "ext4.vhdx"), "dev3's data");
    }
}

// A move or an export to a share goes there: wsl.exe and the report name the share, and the disk
// or the file is in the folder the share leads to.
TEST_F(WindowsFolderSpellings, MoveAndExportToAShareGoThere) {
    host.set_env("KARV_HOST_ELEVATED", "1");
    auto target = shared(host.root / "moved-a", "localhost");
    auto moved = karv({"move", dev, target});
    EXPECT_EQ(moved.exit_code, 0) << moved.stderr_text;
    EXPECT_THAT(moved.stdout_text, HasSubstr(dev + ": moving disk to " + target + " ("));
    EXPECT_THAT(moved.stdout_text, HasSubstr(dev + ": disk is now at " + target + "\n"));
    EXPECT_THAT(host.calls_of("wsl.exe"),
                Contains(ElementsAre("wsl.exe", "--manage", dev, "--move", target)));
    EXPECT_TRUE(fs::is_regular_file(host.root / "moved-a" / "ext4.vhdx"));
    // Never the folder of the current drive that the share's text would name there.
    EXPECT_FALSE(fs::exists(fs::current_path().root_path() / path_from_utf8(target.substr(2))));

    // Typed behind "\\?\UNC\", it reaches wsl.exe as the share.
    auto second = shared(host.root / "moved-b", "127.0.0.1");
    auto moved_again =
        karv({"move", dev, shared(host.root / "moved-b", "127.0.0.1", "\\\\?\\UNC\\")});
    EXPECT_EQ(moved_again.exit_code, 0) << moved_again.stderr_text;
    EXPECT_THAT(moved_again.stdout_text, HasSubstr(dev + ": disk is now at " + second + "\n"));
    EXPECT_THAT(host.calls_of("wsl.exe"),
                Contains(ElementsAre("wsl.exe", "--manage", dev, "--move", second)));
    EXPECT_TRUE(fs::is_regular_file(host.root / "moved-b" / "ext4.vhdx"));

    // An export into a folder on the share that is not there yet.
    auto exported =
        karv({"export", dev, shared(host.root / "backups" / "new" / "dev.tar", "localhost")});
    EXPECT_EQ(exported.exit_code, 0) << exported.stderr_text;
    EXPECT_TRUE(fs::is_regular_file(host.root / "backups" / "new" / "dev.tar"));
}

// A machine registered where its disk lies, under the disk's own name (wsl --import-in-place of
// a --vhd backup, in a folder named beyond ASCII): no export reaches that file however it is
// spelled, while a file beside it is the user's to write; info shows it and compact shrinks it.
TEST_F(WindowsFolderSpellings, ADiskRegisteredInPlaceIsItsRecordsOwnFile) {
    const std::string box = win32_test::unique_name("box-");
    auto vms = host.root / path_from_utf8("Jos\xC3\xA9 vms");
    auto disk = vms / path_from_utf8("dev backup.vhdx");
    auto backup = karv({"export", "--vhd", dev, path_text(disk)});
    ASSERT_EQ(backup.exit_code, 0) << backup.stderr_text;
    host.run_tool("wsl.exe", {"--unregister", box});
    auto registered = host.run_tool("wsl.exe", {"--import-in-place", box, path_text(disk)});
    ASSERT_EQ(registered.exit_code, 0) << registered.stderr_text;
    names.push_back(box);
    test::write_file(disk, "box's data");
    fs::remove(host.state / "calls.log");
    auto record = find_distro_record(box);
    ASSERT_TRUE(record.ok()) << record.error().text();
    EXPECT_EQ(record->disk_file(), disk);

    const std::string typed[] = {
        path_text(disk),
        "\\\\?\\" + path_text(disk),
        path_text(*z_spelling(disk)),
        shared(disk, "localhost"),
        shared(disk, "127.0.0.1", "\\\\?\\UNC\\"),
    };
    for (const auto& file : typed) {
        for (bool vhd : {false, true}) {
            SCOPED_TRACE(file + (vhd ? " --vhd" : ""));
            std::vector<std::string> args{"export", dev, file};
            if (vhd)
                args.push_back("--vhd");
            auto run = karv(args);
            EXPECT_EQ(run.exit_code, 1);
            auto shown = file.starts_with("\\\\?\\UNC\\") ? shared(disk, "127.0.0.1")
                         : file.starts_with("\\\\?\\")    ? path_text(disk)
                                                          : file;
            EXPECT_EQ(run.stderr_text, "error: " + dev + ": " + shown + " is the disk of " + box +
                                           " \xE2\x80\x94 choose another file\n");
        }
    }
    EXPECT_EQ(test::read_file(disk), "box's data");
    for (const auto& call : host.calls_of("wsl.exe"))
        EXPECT_NE(call.at(1), "--export");
    auto beside = vms / "ext4.vhdx";
    test::write_file(beside, "an older backup");
    auto written = karv({"export", "--vhd", dev, path_text(beside)});
    EXPECT_EQ(written.exit_code, 0) << written.stderr_text;
    EXPECT_NE(test::read_file(beside), "an older backup");

    // Wine reports no file as sparse.
    auto info = karv({"info", box});
    EXPECT_THAT(info.stdout_text, HasSubstr("\nDisk             " + path_text(disk) +
                                            "\nDisk size        10 B (not sparse)\n"));

    test::write_file(disk, std::string(8192, 'x'));
    host.set_env("KARV_HOST_ELEVATED", "1");
    host.set_switch("compacted-size", "1024");
    auto compacted = karv({"compact", box});
    EXPECT_EQ(compacted.exit_code, 0) << compacted.stderr_text;
    EXPECT_THAT(compacted.stdout_text, HasSubstr(box + ": recovered 7 KB\n"));
    EXPECT_EQ(fs::file_size(disk), 1024u);
}

// The comparison itself, as the window calls it with a folder from its picker: a device prefix
// or a share on either side is read as the folder it names.
TEST_F(WindowsFolderSpellings, TheFolderComparisonReadsEitherSideAsWindowsDoes) {
    using Parts = std::vector<std::string>;
    const auto sub = dev2_folder / "sub";
    const struct {
        std::string path;
        std::string folder;
        std::optional<Parts> place;
    } cases[] = {
        {"\\\\?\\" + path_text(sub), path_text(dev2_folder), Parts{"sub"}},
        {path_text(sub), "\\\\.\\" + path_text(dev2_folder), Parts{"sub"}},
        {path_text(sub), shared(dev2_folder, "localhost", "\\\\?\\UNC\\"), Parts{"sub"}},
        {shared(sub, "127.0.0.1"), path_text(dev2_folder), Parts{"sub"}},
        {shared(dev2_folder, "localhost"), shared(dev2_folder, "127.0.0.1", "\\\\.\\UNC\\"),
         Parts{}},
        {shared(data, "localhost"), path_text(dev2_folder), std::nullopt},
        // With forward slashes, and ".." that never leaves the share.
        {slashed(shared(sub, "localhost")), path_text(dev2_folder), Parts{"sub"}},
        {"//127.0.0.1/c$/../" + slashed(path_text(sub).substr(3)), path_text(dev2_folder),
         Parts{"sub"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(place_in_folder(path_from_utf8(c.path), path_from_utf8(c.folder)), c.place)
            << c.path << " in " << c.folder;
}

// Links in a machine's data folder, to another machine's folder and to its disk: the delete
// never reaches what they lead to. (Wine removes what a link leads to when asked to remove the
// link, so under Wine the links stay, and with them the folder; Windows removes them.)
TEST_F(WindowsFolderSpellings, DeleteNeverRemovesWhatALinkInTheFolderLeadsTo) {
    const std::string web = win32_test::unique_name("web-");
    auto folder = add(web, data / path_from_utf8(web));
    link(dev2_folder, folder / "to-dev2");
    link(dev2_folder / "ext4.vhdx", folder / "dev2-disk");

    auto deleted = karv({"delete", web});
    EXPECT_EQ(deleted.exit_code, 0) << deleted.stderr_text;
    EXPECT_EQ(test::read_file(dev2_folder / "ext4.vhdx"), "dev2's data");
    EXPECT_FALSE(fs::exists(folder / "ext4.vhdx"));
}

} // namespace
} // namespace karv
