// One pass of the main road on the Windows build: karv.exe run as a Windows program against the
// simulated host built as Windows programs (wsl.exe and friends found on PATH), with the real
// registry and the real temporary and profile folders of the Windows API. The image comes from
// a loopback server through WinHTTP: the first creation runs in this process, where the test
// can point the image address at that server; karv.exe then finds the image in the cache.
// The profile, the data folder, the temporary folder and Windows Terminal's folder are named
// beyond ASCII (and beyond any one ANSI code page), as a user's profile may be.

#include "cli/entry.hpp"
#include "core/download/tuning.hpp"
#include "core/platform/credentials.hpp"
#include "core/platform/environment.hpp"
#include "core/platform/hash.hpp"
#include "core/platform/registry.hpp"
#include "core/registry/registry.hpp"
#include "core/settings/settings.hpp"
#include "core/text/path_text.hpp"
#include "support/fake_host.hpp"
#include "support/http_server.hpp"
#include "win32_support.hpp"
#include "wine_credentials.hpp"

#include <algorithm>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <thread>

namespace karv {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using win32_test::karv_exe;

constexpr const char* image_route =
    "/wsl/releases/noble/current/ubuntu-noble-wsl-amd64-wsl.rootfs.tar.gz";
constexpr const char* sums_route = "/wsl/releases/noble/current/SHA256SUMS";

// Removes WSL's records of these names from the real registry (left behind by an earlier run
// that stopped half way), so the pass starts from a host that has never seen them.
void forget_registry_records(const std::vector<std::string>& names) {
    auto lxss = platform::RegistryKey::create_current_user(lxss_key_path);
    ASSERT_TRUE(lxss.ok()) << lxss.error().text();
    for (const auto& record : list_distro_records()) {
        if (std::find(names.begin(), names.end(), record.name) != names.end()) {
            EXPECT_TRUE(lxss->delete_subkey(record.key).ok());
        }
    }
}

bool registered(const std::string& name) {
    return find_distro_record(name).ok();
}

int run_in_process(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    return cli::cli_main(static_cast<int>(argv.size()), argv.data());
}

class WindowsEndToEnd : public ::testing::Test {
  protected:
    // "karv-Zoë Ørsted-": letters outside ASCII, and a blank.
    test::FakeHost host{"karv-Zo\xC3\xAB \xC3\x98rsted-"};
    test::HttpServer server;
    ScopedImageServer image_server{server.url()};
    const std::string image = "a small stand-in root file system";
    // Names of this run alone: WSL's records live in the one registry that every test (and
    // every earlier run) of this Wine prefix shares.
    const std::string dev = win32_test::unique_name("dev-");
    const std::string web = win32_test::unique_name("web-");

    void SetUp() override {
        forget_registry_records({dev, web});
        platform::Hasher hasher(platform::HashAlgorithm::Sha256);
        hasher.update(image);
        auto digest = hasher.finish();
        ASSERT_TRUE(digest.ok());
        server.serve(image_route, {.body = image});
        server.serve(sums_route, {.body = platform::to_hex(*digest) +
                                          " *ubuntu-noble-wsl-amd64-wsl.rootfs.tar.gz\n"});
    }
    void TearDown() override {
        forget_registry_records({dev, web});
        EXPECT_TRUE(platform::delete_credential(platform::proxy_credential_target).ok());
    }

    RunOutput karv(const std::vector<std::string>& args) const { return karv_exe(args); }
    fs::path seed(const std::string& name) const {
        return host.profile / ".cloud-init" / path_from_utf8(name + ".user-data");
    }
    fs::path cached_image() const {
        return host.data_dir() / "cache" / "ubuntu-noble-wsl-amd64-wsl.rootfs.tar.gz";
    }
};

TEST_F(WindowsEndToEnd, ListCreateStartInfoStopDelete) {
    auto empty = karv({"list"});
    EXPECT_EQ(empty.exit_code, 0) << empty.stderr_text;
    EXPECT_EQ(empty.stdout_text, "No WSL distributions registered.\n");

    // create, in this process: the image through WinHTTP from the loopback server.
    ASSERT_EQ(run_in_process({"karv", "create", dev}), 0);
    EXPECT_EQ(server.requests(image_route), 1);
    EXPECT_EQ(server.requests(sums_route), 1);
    EXPECT_EQ(test::read_file(cached_image()), image);
    EXPECT_TRUE(fs::is_regular_file(seed(dev)));
    EXPECT_TRUE(fs::is_regular_file(host.data_dir() / path_from_utf8(dev) / "ext4.vhdx"));
    EXPECT_TRUE(registered(dev));

    // create, by karv.exe: the image from the cache, nothing downloaded.
    auto create = karv({"create", web});
    EXPECT_EQ(create.exit_code, 0) << create.stderr_text;
    // wsl.exe --import shares the console, so its own lines follow the report.
    EXPECT_THAT(create.stdout_text, StartsWith(web + ": importing WSL distribution ...\n"));
    EXPECT_EQ(server.total_requests(), 2);
    // Paths with backslashes and the rest of the argument list reach wsl.exe as given.
    auto imports = host.calls_of("wsl.exe");
    std::vector<std::string> import_web = {"wsl.exe",
                                           "--import",
                                           web,
                                           path_text(host.data_dir() / path_from_utf8(web)),
                                           path_text(cached_image()),
                                           "--version",
                                           "2"};
    EXPECT_THAT(imports, ::testing::Contains(import_web));
    EXPECT_TRUE(registered(web));

    // The table is UTF-8 (box-drawing rules) whatever the console's code page.
    auto list = karv({"list"});
    EXPECT_EQ(list.exit_code, 0) << list.stderr_text;
    EXPECT_THAT(list.stdout_text, HasSubstr("\xE2\x94\x80"));
    EXPECT_THAT(list.stdout_text, HasSubstr(" " + dev + " "));
    EXPECT_THAT(list.stdout_text, HasSubstr(" " + web + " "));
    EXPECT_THAT(list.stdout_text, HasSubstr("Stopped"));
    EXPECT_THAT(list.stdout_text, HasSubstr("* default distribution\n"));

    auto start = karv({"start", dev});
    EXPECT_EQ(start.exit_code, 0) << start.stderr_text;
    EXPECT_THAT(start.stdout_text, HasSubstr(dev + ": starting ... done.\n"));
    auto record = find_distro_record(dev);
    ASSERT_TRUE(record.ok()) << record.error().text();
    EXPECT_EQ(record->default_uid, 1000u) << "start makes uid 1000 the default user";

    auto again = karv({"start", dev});
    EXPECT_EQ(again.exit_code, 0) << again.stderr_text;
    EXPECT_THAT(again.stdout_text, HasSubstr(dev + ": already running"));

    // forward add: netsh through an elevated batch that the system's cmd.exe runs. Wine gives
    // every process a full administrator token, so the simulated netsh.exe is told that its
    // caller is elevated (on Linux only the batch's processes are).
    host.set_env("KARV_HOST_ELEVATED", "1");
    auto add = karv({"forward", "add", dev, "8080"});
    EXPECT_EQ(add.exit_code, 0) << add.stderr_text;
    EXPECT_THAT(host.calls_of("netsh.exe"),
                Contains(ElementsAre("netsh.exe", "interface", "portproxy", "add", "v4tov4",
                                     "listenaddress=0.0.0.0", "listenport=8080",
                                     StartsWith("connectaddress="), "connectport=8080")));
    EXPECT_THAT(test::read_file(host.data_dir() / "settings.json"), HasSubstr("\"8080\""));
    auto forwards = karv({"forward", "list"});
    EXPECT_EQ(forwards.exit_code, 0) << forwards.stderr_text;
    EXPECT_THAT(forwards.stdout_text, HasSubstr(" 8080 "));
    // With netsh's listing failing, remove cannot tell what is published: it changes nothing.
    host.set_switch("fault-netsh.exe", "fail show");
    auto blind = karv({"forward", "remove", "8080"});
    EXPECT_EQ(blind.exit_code, 1);
    EXPECT_EQ(blind.stderr_text, "error: netsh interface portproxy show failed \xE2\x80\x94 "
                                 "simulated failure of netsh.exe\n");
    EXPECT_THAT(test::read_file(host.data_dir() / "settings.json"), HasSubstr("\"8080\""));
    host.clear_switch("fault-netsh.exe");
    EXPECT_THAT(karv({"forward", "list"}).stdout_text, HasSubstr(" 8080 "));
    // netsh writes a stopped firewall service's error as it writes "no such rule": the rule's
    // delete still runs, fails, and the forward stays saved.
    host.set_switch("netsh-firewall-stopped");
    auto stopped = karv({"forward", "remove", "8080"});
    EXPECT_EQ(stopped.exit_code, 1);
    EXPECT_THAT(stopped.stderr_text,
                StartsWith("error: could not remove the forwarding rule \xE2\x80\x94 An error "
                           "occurred while attempting to contact the Windows Defender Firewall"));
    EXPECT_THAT(test::read_file(host.data_dir() / "settings.json"), HasSubstr("\"8080\""));
    host.clear_switch("netsh-firewall-stopped");
    auto withdrawn = karv({"forward", "remove", "8080"});
    EXPECT_EQ(withdrawn.exit_code, 0) << withdrawn.stderr_text;
    EXPECT_EQ(karv({"forward", "list"}).stdout_text, "No port forwarding rules.\n");
    host.set_env("KARV_HOST_ELEVATED", std::nullopt);
    // A settings.json that cannot be read still holds the forwards: repair says so.
    const fs::path settings_file = host.data_dir() / "settings.json";
    const std::string saved = test::read_file(settings_file);
    for (const bool folder : {false, true}) {
        const std::string damaged = R"({"forwards": {"8080": {"distro": ")" + dev + "\"";
        if (folder) {
            fs::remove(settings_file);
            fs::create_directories(settings_file);
        } else {
            test::write_file(settings_file, damaged);
        }
        auto repair = karv({"forward", "repair"});
        EXPECT_EQ(repair.exit_code, 1) << folder;
        EXPECT_EQ(repair.stdout_text, "") << folder;
        EXPECT_THAT(repair.stderr_text,
                    StartsWith("error: " + path_text(settings_file) + " could not be read"))
            << folder;
        if (!folder) {
            EXPECT_EQ(test::read_file(settings_file), damaged);
        }
    }
    fs::remove(settings_file);
    test::write_file(settings_file, saved);

    // terminal: the proxy password lives in Credential Manager, never in settings.json, and
    // reaches the terminal's shell.
    Settings settings = load_settings();
    settings.proxy = {.enabled = true,
                      .host = "proxy.example",
                      .port = "3128",
                      .username = "me",
                      .password = "p@ss w\xC3\xB6rd"};
    ASSERT_TRUE(save_settings(settings).ok());
    EXPECT_THAT(test::read_file(host.data_dir() / "settings.json"), Not(HasSubstr("p@ss")));
    auto stored = platform::read_credential(platform::proxy_credential_target);
    ASSERT_TRUE(stored.ok() && stored->has_value());
    EXPECT_EQ((*stored)->secret, "p@ss w\xC3\xB6rd");
    // Windows Terminal in a folder named beyond ASCII, as under such a profile's WindowsApps.
    auto apps = host.profile / path_from_utf8("WindowsApps \xC3\x98");
    fs::create_directories(apps);
    fs::copy_file(path_from_utf8(KARV_FAKEBIN_WT_DIR) / "wt.exe", apps / "wt.exe");
    host.without_wt();
    host.set_env("PATH", path_text(apps) + ";" + platform::get_env("PATH").value_or(""));
    auto terminal = karv({"terminal", dev});
    EXPECT_EQ(terminal.exit_code, 0) << terminal.stderr_text;
    std::string terminal_line;
    for (const auto& arg : win32_test::first_call_of(host, "wt.exe"))
        terminal_line += arg + " ";
    EXPECT_THAT(terminal_line, HasSubstr("http://me:p%40ss%20w%C3%B6rd@proxy.example:3128"));
    // A stored password Credential Manager cannot give back may still be the user's: the
    // settings saves of a forward's add and remove leave it in the store.
    if (win32_test::damage_wine_credential(std::string(platform::proxy_credential_target))) {
        host.set_env("KARV_HOST_ELEVATED", "1");
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"forward", "add", dev, "8081"},
              std::vector<std::string>{"forward", "remove", "8081"}}) {
            auto saved = karv(args);
            EXPECT_EQ(saved.exit_code, 0) << args[1] << ": " << saved.stderr_text;
            EXPECT_FALSE(platform::read_credential(platform::proxy_credential_target).ok())
                << args[1] << ": the damaged credential stays";
        }
        host.set_env("KARV_HOST_ELEVATED", std::nullopt);
    }

    // The user's .wslconfig in the profile: read, then changed in place.
    test::write_file(host.profile / ".wslconfig", "[wsl2]\r\nmemory=4GB\r\n");
    auto vm = karv({"vm"});
    EXPECT_EQ(vm.exit_code, 0) << vm.stderr_text;
    EXPECT_THAT(vm.stdout_text, HasSubstr("memory=4GB"));
    auto processors = karv({"vm", "--processors", "4"});
    EXPECT_EQ(processors.exit_code, 0) << processors.stderr_text;
    EXPECT_THAT(processors.stdout_text, HasSubstr(path_text(host.profile / ".wslconfig")));
    EXPECT_THAT(test::read_file(host.profile / ".wslconfig"), HasSubstr("processors=4"));

    auto info = karv({"info", dev});
    EXPECT_EQ(info.exit_code, 0) << info.stderr_text;
    EXPECT_THAT(info.stdout_text, HasSubstr(dev));
    EXPECT_THAT(info.stdout_text, HasSubstr("Running"));
    EXPECT_THAT(info.stdout_text, HasSubstr(path_text(host.data_dir() / path_from_utf8(dev))));

    auto stop = karv({"stop", dev});
    EXPECT_EQ(stop.exit_code, 0) << stop.stderr_text;
    EXPECT_THAT(karv({"list"}).stdout_text, ::testing::Not(HasSubstr("Running")));

    auto remove = karv({"delete", dev, web});
    EXPECT_EQ(remove.exit_code, 0) << remove.stderr_text;
    for (const auto& name : {dev, web}) {
        EXPECT_FALSE(fs::exists(host.data_dir() / path_from_utf8(name))) << name;
        EXPECT_FALSE(fs::exists(seed(name))) << name;
        EXPECT_FALSE(registered(name)) << name;
    }
    EXPECT_TRUE(fs::exists(cached_image())) << "the cache stays";
    EXPECT_EQ(karv({"list"}).stdout_text, "No WSL distributions registered.\n");
}

// A user folder named beyond ASCII but within the OEM code page, as "C:\\Users\\José Müller":
// the elevated batches that move a disk into it and compact the disk with the temporary folder
// there reach wsl.exe and diskpart with the folder's name intact. Wine's cmd.exe, like a console
// that cannot switch to UTF-8, reads them in the OEM code page.
class WindowsEndToEndOemFolders : public ::testing::Test {
  protected:
    test::FakeHost host;
    const std::string dev = win32_test::unique_name("dev-restored-");
    const fs::path user = host.root / path_from_utf8("Jos\xC3\xA9 M\xC3\xBCller");
    const fs::path temp = user / "AppData" / "Local" / "Temp";

    void SetUp() override {
        forget_registry_records({dev});
        fs::create_directories(temp);
        host.set_env("TMP", path_text(temp));
        host.set_env("TEMP", path_text(temp));
        // Wine gives every process a full administrator token (see the pass above).
        host.set_env("KARV_HOST_ELEVATED", "1");
    }
    void TearDown() override { forget_registry_records({dev}); }

    RunOutput karv(const std::vector<std::string>& args) const { return karv_exe(args); }
    // Compacts dev's 8 KB disk to 1 KB through diskpart alone (no Optimize-VHD on this host),
    // whose script lies in `temporary`, a folder that is empty again afterwards.
    void expect_compacted(const fs::path& disk, const fs::path& temporary) {
        host.set_switch("compacted-size", "1024");
        auto compact = karv({"compact", dev});
        EXPECT_EQ(compact.exit_code, 0) << compact.stderr_text;
        EXPECT_THAT(compact.stdout_text, HasSubstr(dev + ": recovered 7 KB\n"));
        auto diskpart = host.calls_of("diskpart.exe");
        ASSERT_EQ(diskpart.size(), 1u);
        EXPECT_THAT(diskpart.front(),
                    ElementsAre("diskpart.exe", "/s", StartsWith(path_text(temporary) + "\\")));
        EXPECT_EQ(fs::file_size(disk), 1024u);
        EXPECT_TRUE(fs::is_empty(temporary)) << "every working folder is removed";
    }
    // Every name under the host's folder, as text.
    std::vector<std::string> names_under_root() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(host.root))
            names.push_back(path_text(entry.path().filename()));
        return names;
    }
};

TEST_F(WindowsEndToEndOemFolders, MoveIntoTheFolderAndCompactWithTheTemporaryFolderThere) {
    host.import_distribution(dev, false);
    test::write_file(host.root / "elsewhere" / path_from_utf8(dev) / "ext4.vhdx",
                     std::string(8192, 'x'));

    auto target = user / "moved";
    auto move = karv({"move", dev, path_text(target)});
    EXPECT_EQ(move.exit_code, 0) << move.stderr_text;
    EXPECT_THAT(move.stdout_text, HasSubstr(dev + ": disk is now at " + path_text(target) + "\n"));
    EXPECT_THAT(host.calls_of("wsl.exe"),
                Contains(ElementsAre("wsl.exe", "--manage", dev, "--move", path_text(target))));
    EXPECT_TRUE(fs::is_regular_file(target / "ext4.vhdx"));
    auto record = find_distro_record(dev);
    ASSERT_TRUE(record.ok()) << record.error().text();
    EXPECT_EQ(path_text(record->base_path), path_text(target));

    expect_compacted(target / "ext4.vhdx", temp);

    // No folder was made under a name read in another code page ("Jos├⌐ M├╝ller").
    EXPECT_THAT(names_under_root(), Not(Contains(HasSubstr("\xE2\x94\x9C"))));
}

// A temporary folder beyond ASCII that holds "%" too: diskpart gets its script there all the
// same, and the size reported is the one its run left.
TEST_F(WindowsEndToEndOemFolders, CompactWithATemporaryFolderHoldingPercent) {
    auto percent_temp = user / "T 100%";
    fs::create_directories(percent_temp);
    host.set_env("TMP", path_text(percent_temp));
    host.set_env("TEMP", path_text(percent_temp));
    auto folder = host.import_distribution(dev, false);
    test::write_file(folder / "ext4.vhdx", std::string(8192, 'x'));

    expect_compacted(folder / "ext4.vhdx", percent_temp);
}

// Failures end with "error: ", the message in UTF-8 (em dash included) and status 1.
TEST(WindowsEndToEndFailures, ReachTheConsoleAsUtf8) {
    test::FakeHost host;
    auto unknown = host.run_karv({"start", "nowhere"});
    EXPECT_EQ(unknown.exit_code, 1);
    EXPECT_EQ(unknown.stderr_text, "error: nowhere: not registered\n");

    // usbipd-win puts itself on PATH; with it nowhere there, karv says how to install it.
    host.set_env("PATH", path_text(host.root / "no-tools"));
    auto no_usbipd = host.run_karv({"usb", "list"});
    EXPECT_EQ(no_usbipd.exit_code, 1);
    EXPECT_EQ(no_usbipd.stderr_text,
              "error: usbipd-win is not installed \xE2\x80\x94 run `winget install --exact "
              "dorssel.usbipd-win` from an administrator terminal\n");
}

// Every hidden tool, wsl.exe included, runs on a hidden console of its own: a console program
// started by one without a console (as System32's wsl.exe starts the packaged one) would open a
// visible console window.
TEST(WindowsEndToEndFailures, EveryHiddenToolRunsOnAConsoleOfItsOwn) {
    test::FakeHost host;
    host.set_switch("log-console", "");
    auto list = karv_exe({"list"});
    EXPECT_EQ(list.exit_code, 0) << list.stderr_text;
    EXPECT_EQ(list.stdout_text, "No WSL distributions registered.\n");
    auto forwards = karv_exe({"forward", "list"});
    EXPECT_EQ(forwards.exit_code, 0) << forwards.stderr_text;
    auto disks = karv_exe({"disks"});
    EXPECT_EQ(disks.exit_code, 0) << disks.stderr_text;
    auto logged = host.logged_text();
    EXPECT_THAT(logged, Contains("wsl.exe: a console"));
    EXPECT_THAT(logged, Contains("netsh.exe: a console"));
    EXPECT_THAT(logged, Contains("powershell.exe: a console"));
    EXPECT_THAT(logged, Not(Contains(HasSubstr("no console"))));
}

// A listing tool that fails or crashes is an error with its own first lines, never an empty
// list; a crash shows as Windows' status code.
TEST(WindowsEndToEndFailures, AFailingListingToolIsAnErrorNeverAnEmptyList) {
    test::FakeHost host;
    struct Case {
        std::vector<std::string> command;
        std::string tool;
        std::string rule;
        std::string error_start;
    } cases[] = {
        {{"forward", "list"},
         "netsh.exe",
         "crash show",
         "error: netsh interface portproxy show failed \xE2\x80\x94 exit code "},
        {{"task", "list"},
         "schtasks.exe",
         "fail /Query",
         "error: schtasks /Query failed \xE2\x80\x94 simulated failure of schtasks.exe"},
        {{"usb", "list"},
         "usbipd.exe",
         "fail state\ngarbage list",
         "error: usbipd list failed \xE2\x80\x94 dev "},
        {{"disks"},
         "powershell.exe",
         "fail Win32_DiskDrive",
         "error: PowerShell Win32_DiskDrive query failed \xE2\x80\x94 simulated failure of "
         "powershell.exe"},
    };
    for (const auto& c : cases) {
        host.set_switch("fault-" + c.tool, c.rule);
        auto out = karv_exe(c.command);
        EXPECT_EQ(out.exit_code, 1) << c.rule;
        EXPECT_EQ(out.stdout_text, "") << c.rule;
        EXPECT_THAT(out.stderr_text, StartsWith(c.error_start)) << c.rule;
        host.clear_switch("fault-" + c.tool);
    }
}

} // namespace
} // namespace karv
