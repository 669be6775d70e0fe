#include "core/disks/disks.hpp"

#include "core/util/clock.hpp"
#include "disk_fixture.hpp"

namespace karv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::Calls;
using test::expect_error;

PhysicalDisk disk(std::string id, std::string model, std::string bus, std::uint64_t size,
                  std::uint32_t index, bool boot = false) {
    return {std::move(id), std::move(model), std::move(bus), size, index, boot};
}

TEST(ParseCimDisks, ReadsArraysSingleObjectsAndTolerantValues) {
    struct Case {
        const char* what;
        const char* json;
        std::optional<std::uint32_t> boot;
        std::vector<PhysicalDisk> disks;
    };
    const Case cases[] = {
        {"one disk prints a bare object",
         R"({"DeviceID": "\\\\.\\PHYSICALDRIVE1", "Model": "  USB Stick  ", "Size": 512,
             "Index": 1, "InterfaceType": "USB"})",
         0,
         {disk("\\\\.\\PHYSICALDRIVE1", "USB Stick", "USB", 512, 1)}},
        {"the boot disk is marked",
         R"([{"Index": 0, "Size": "2147483648"}, {"Index": 1, "Size": 2147483648}])",
         0,
         {disk("\\\\.\\PHYSICALDRIVE0", "", "", 2147483648, 0, true),
          disk("\\\\.\\PHYSICALDRIVE1", "", "", 2147483648, 1)}},
        {"null or missing Index leaves the disk out, nulls elsewhere are empty",
         R"([{"Index": null}, {"DeviceID": null, "Model": null, "InterfaceType": null,
             "Index": 4294967295}, {"Model": "no index"}])",
         std::nullopt,
         {disk("\\\\.\\PHYSICALDRIVE4294967295", "", "", 0, 4294967295u)}},
        {"sizes that are not whole decimal numbers read as 0",
         R"([{"Index": 1, "Size": "512 B"}, {"Index": 2, "Size": -5}, {"Index": 3, "Size": 1.5},
             {"Index": 4, "Size": 1e3}, {"Index": 5, "Size": "+42"}, {"Index": 6, "Size": true},
             {"Index": 7, "Size": "18446744073709551616"}])",
         std::nullopt,
         {disk("\\\\.\\PHYSICALDRIVE1", "", "", 0, 1), disk("\\\\.\\PHYSICALDRIVE2", "", "", 0, 2),
          disk("\\\\.\\PHYSICALDRIVE3", "", "", 0, 3), disk("\\\\.\\PHYSICALDRIVE4", "", "", 0, 4),
          disk("\\\\.\\PHYSICALDRIVE5", "", "", 42, 5), disk("\\\\.\\PHYSICALDRIVE6", "", "", 0, 6),
          disk("\\\\.\\PHYSICALDRIVE7", "", "", 0, 7)}},
        {"values of a wrong type leave only that disk out",
         R"([{"Index": "1"}, {"Index": -1}, {"Index": 2.5}, {"Index": 4294967296},
             {"Index": 3, "Model": 7}, {"Index": 4, "DeviceID": ["x"]}, 5, {"Index": 6}])",
         std::nullopt,
         {disk("\\\\.\\PHYSICALDRIVE6", "", "", 0, 6)}},
        {"not JSON", "Get-CimInstance : Access denied", std::nullopt, {}},
        {"empty output", "  \r\n", std::nullopt, {}},
        {"null", "null", std::nullopt, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_cim_disks(c.json, c.boot), c.disks) << c.what;
}

TEST(ParseCimDisks, BootIndexIsOneDecimalNumber) {
    EXPECT_EQ(parse_boot_index("0\r\n"), 0u);
    EXPECT_EQ(parse_boot_index("  +3 "), 3u);
    EXPECT_EQ(parse_boot_index("4294967295"), 4294967295u);
    for (const char* bad : {"", "4294967296", "-1", "1\r\n2\r\n", "++1", "x"})
        EXPECT_EQ(parse_boot_index(bad), std::nullopt) << bad;
}

TEST(MountArguments, FollowTheOptions) {
    struct Case {
        const char* what;
        std::string target;
        MountOptions options;
        Args args;
        std::string point;
    };
    const Case cases[] = {
        {"bare ignores the rest",
         "C:\\disks\\data.vhdx",
         {.partition = 2, .filesystem = "ext4", .name = "x", .vhd = true, .bare = true},
         {"--mount", "C:\\disks\\data.vhdx", "--vhd", "--bare"},
         "(bare — the device is attached, nothing is mounted)"},
        {"every option, in order",
         "\\\\.\\PHYSICALDRIVE2",
         {.partition = 1, .filesystem = "ext4", .name = "data", .options = "ro"},
         {"--mount", "\\\\.\\PHYSICALDRIVE2", "--partition", "1", "--type", "ext4", "--name",
          "data", "--options", "ro"},
         "/mnt/wsl/data"},
        {"a disk without a name",
         "\\\\.\\PHYSICALDRIVE2",
         {.partition = 0},
         {"--mount", "\\\\.\\PHYSICALDRIVE2", "--partition", "0"},
         "/mnt/wsl/PHYSICALDRIVE2"},
        {"an image without a name",
         "C:\\disks\\data.vhdx",
         {.vhd = true},
         {"--mount", "C:\\disks\\data.vhdx", "--vhd"},
         "/mnt/wsl/data.vhdx"},
        {"a forward slash is no separator",
         "C:/disks/data.vhdx",
         {.vhd = true},
         {"--mount", "C:/disks/data.vhdx", "--vhd"},
         "/mnt/wsl/C:/disks/data.vhdx"},
        {"a trailing backslash", "C:\\disks\\", {}, {"--mount", "C:\\disks\\"}, "/mnt/wsl/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mount_arguments(c.target, c.options), c.args) << c.what;
        EXPECT_EQ(mount_point_text(c.target, c.options), c.point) << c.what;
    }
}

class DisksTest : public test::DiskTest {
  protected:
    void set_machine(const nlohmann::json& machine) const {
        test::write_file(host.state / "disks.json", machine.dump());
    }
    nlohmann::json mounts() const {
        return nlohmann::json::parse(test::read_file(host.state / "mounts.json"));
    }
};

TEST_F(DisksTest, ListLeavesTheBootDiskOut) {
    set_machine({{"boot", 0},
                 {"disks",
                  {{{"DeviceID", "\\\\.\\PHYSICALDRIVE0"},
                    {"Model", "NVMe"},
                    {"Size", 1000},
                    {"Index", 0},
                    {"InterfaceType", "SCSI"}},
                   {{"DeviceID", "\\\\.\\PHYSICALDRIVE1"},
                    {"Model", "Stick "},
                    {"Size", 512},
                    {"Index", 1},
                    {"InterfaceType", "USB"}}}}});
    auto listed = list_physical_disks(false);
    ASSERT_TRUE(listed.ok());
    EXPECT_EQ(*listed,
              std::vector<PhysicalDisk>{disk("\\\\.\\PHYSICALDRIVE1", "Stick", "USB", 512, 1)});
    auto all = list_physical_disks(true);
    ASSERT_TRUE(all.ok());
    EXPECT_EQ(all->size(), 2u);
    EXPECT_TRUE(all->front().is_boot);

    auto queries = host.calls_of("powershell.exe");
    ASSERT_EQ(queries.size(), 4u);
    EXPECT_EQ(queries[0], (std::vector<std::string>{
                              "powershell.exe", "-NoProfile", "-NonInteractive", "-Command",
                              "Get-CimInstance Win32_DiskPartition | Where-Object BootPartition | "
                              "Select-Object -First 1 -ExpandProperty DiskIndex"}));
}

TEST_F(DisksTest, ListOfOneBootDiskIsEmptyAndNoBootNumberRemovesNothing) {
    set_machine({{"boot", 0}, {"disks", {{{"Index", 0}}}}});
    EXPECT_TRUE(list_physical_disks(false)->empty());
    set_machine({{"boot", nullptr}, {"disks", {{{"Index", 0}}}}});
    EXPECT_EQ(list_physical_disks(false)->size(), 1u);
}

// The boot disk is left out only when the query names it; an answer with exit code 0 that is
// no number (a PowerShell warning, two numbers) cannot tell which disk Windows boots from, and
// the list fails instead of offering every disk.
TEST_F(DisksTest, TheBootQueryAnswersOneNumberOrNothing) {
    set_machine({{"boot", 0}, {"disks", {{{"Index", 0}}, {{"Index", 1}}}}});
    const std::string failed = "PowerShell Win32_DiskPartition query failed — ";
    struct Case {
        std::string output;
        std::optional<std::vector<std::uint32_t>> listed; // none: the list fails
        std::string error;
    } cases[] = {
        {"0\r\n", std::vector<std::uint32_t>{1}, ""},
        {"  +1 \r\n", std::vector<std::uint32_t>{0}, ""},
        // No boot partition found: nothing is left out.
        {"", std::vector<std::uint32_t>{0, 1}, ""},
        {" \r\n", std::vector<std::uint32_t>{0, 1}, ""},
        {"WARNING: Get-CimInstance is slow today.\r\n", std::nullopt,
         failed + "WARNING: Get-CimInstance is slow today."},
        {"WARNING: retrying\r\n0\r\n", std::nullopt, failed + "WARNING: retrying 0"},
        {"0\r\n1\r\n", std::nullopt, failed + "0 1"},
        {"Disk 0\r\n", std::nullopt, failed + "Disk 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        host.set_switch("powershell-boot-output", c.output);
        auto listed = list_physical_disks(false);
        if (!c.listed) {
            ASSERT_FALSE(listed.ok());
            EXPECT_EQ(listed.error().text(), c.error);
            continue;
        }
        ASSERT_TRUE(listed.ok()) << listed.error().text();
        std::vector<std::uint32_t> indexes;
        for (const auto& d : *listed)
            indexes.push_back(d.index);
        EXPECT_EQ(indexes, *c.listed);
    }
}

TEST_F(DisksTest, AQueryThatHangsIsKilledAtTheTimeLimit) {
    RecordingClock clock{200ms};
    host.set_switch("powershell-hangs");
    auto listed = list_physical_disks(false);
    ASSERT_FALSE(listed.ok());
    EXPECT_EQ(listed.error().text().rfind("powershell: timed out after", 0), 0u)
        << listed.error().text();
}

TEST_F(DisksTest, AnImageMountsWithoutElevationWhenItCan) {
    auto image = host.root / "data.vhdx";
    test::write_file(image, "vhdx");
    auto point = mount_disk(image.string(), {.vhd = true});
    ASSERT_TRUE(point.ok()) << point.error().text();
    EXPECT_EQ(*point, "/mnt/wsl/" + image.string()); // no backslash on this host
    EXPECT_EQ(prompts(), 0u);
    EXPECT_TRUE(reports.empty());
}

TEST_F(DisksTest, AnImageThatNeedsAdministratorRightsIsMountedElevated) {
    auto image = host.root / "my disks & more" / "data.vhdx";
    test::write_file(image, "vhdx");
    host.set_switch("mount-vhd-needs-admin");
    auto point = mount_disk(image.string(), {.name = "data", .vhd = true});
    ASSERT_TRUE(point.ok()) << point.error().text();
    EXPECT_EQ(*point, "/mnt/wsl/data");
    EXPECT_EQ(reports, (std::vector<std::string>{"mounting needs administrator permission ..."}));
    EXPECT_EQ(prompts(), 1u);
    EXPECT_EQ(wsl_calls(), (Calls{{"--mount", image.string(), "--vhd", "--name", "data"},
                                  {"--mount", image.string(), "--vhd", "--name", "data"}}));
    EXPECT_EQ(mounts()[0]["target"], image.string());
}

TEST_F(DisksTest, ARelativeImageReachesTheElevatedBatchAsAFullPath) {
    // The elevated cmd.exe starts in the system folder, not in this one.
    auto image = host.root / "images" / "data.vhdx";
    test::write_file(image, "vhdx");
    auto here = fs::current_path();
    fs::current_path(host.root);
    host.set_switch("mount-vhd-needs-admin");
    host.set_switch("unmount-needs-admin");
    auto point = mount_disk("images/data.vhdx", {.vhd = true});
    auto unmounted = unmount_disk("images/data.vhdx");
    fs::current_path(here);
    ASSERT_TRUE(point.ok()) << point.error().text();
    ASSERT_TRUE(unmounted.ok()) << unmounted.error().text();
    EXPECT_EQ(wsl_calls(), (Calls{{"--mount", "images/data.vhdx", "--vhd"},
                                  {"--mount", image.string(), "--vhd"},
                                  {"--unmount", "images/data.vhdx"},
                                  {"--unmount", image.string()}}));
}

TEST_F(DisksTest, APhysicalDiskIsAlwaysMountedElevated) {
    auto point = mount_disk("\\\\.\\PHYSICALDRIVE2", {.partition = 1, .filesystem = "ext4"});
    ASSERT_TRUE(point.ok()) << point.error().text();
    EXPECT_EQ(*point, "/mnt/wsl/PHYSICALDRIVE2");
    EXPECT_EQ(reports,
              (std::vector<std::string>{
                  "mounting \\\\.\\PHYSICALDRIVE2 (administrator permission required) ..."}));
    EXPECT_EQ(wsl_calls(),
              (Calls{{"--mount", "\\\\.\\PHYSICALDRIVE2", "--partition", "1", "--type", "ext4"}}));
    EXPECT_EQ(prompts(), 1u);
}

TEST_F(DisksTest, MountFailures) {
    host.set_switch("mount-fails");
    expect_error(mount_disk("\\\\.\\PHYSICALDRIVE2", {}),
                 "\\\\.\\PHYSICALDRIVE2: mount failed — The disk is already attached.");
    host.set_switch("uac", "decline");
    expect_error(mount_disk("\\\\.\\PHYSICALDRIVE2", {}), "administrator permission was declined");
    host.set_env("PATH", (host.root / "no-tools").string());
    expect_error(mount_disk("x.vhdx", {.vhd = true}), "wsl.exe not found — is WSL installed?");
}

TEST_F(DisksTest, Unmount) {
    ASSERT_TRUE(unmount_disk(std::nullopt).ok());
    EXPECT_EQ(wsl_calls(), (Calls{{"--unmount"}}));
    EXPECT_EQ(prompts(), 0u);

    ASSERT_TRUE(mount_disk("\\\\.\\PHYSICALDRIVE2", {}).ok());
    host.set_switch("unmount-needs-admin");
    clear_calls();
    ASSERT_TRUE(unmount_disk("\\\\.\\PHYSICALDRIVE2").ok());
    EXPECT_EQ(wsl_calls(), (Calls{{"--unmount", "\\\\.\\PHYSICALDRIVE2"},
                                  {"--unmount", "\\\\.\\PHYSICALDRIVE2"}}));
    EXPECT_EQ(prompts(), 1u);
    EXPECT_TRUE(mounts().empty());

    expect_error(unmount_disk("\\\\.\\PHYSICALDRIVE9"),
                 "unmount failed — The parameter is incorrect. ");
    EXPECT_EQ(reports, (std::vector<std::string>{
                           "unmounted every mounted disk",
                           "mounting \\\\.\\PHYSICALDRIVE2 (administrator permission required) ...",
                           "unmounted \\\\.\\PHYSICALDRIVE2"}));
}

} // namespace
} // namespace karv
