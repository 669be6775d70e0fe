/*
 * Checks how USB devices are listed, attached to WSL and detached through usbipd.exe. Two parsers
 * feed the same UsbDevice record: one reads the JSON of "usbipd state", the other the table of
 * "usbipd list", which usb_list falls back on when the first fails. The parser tests need only
 * strings. The UsbTest fixture runs the operations against simulated programs and then inspects
 * the calls they received, the permission prompts and the device file they changed.
 */
#include "core/host_capture.hpp"
#include "core/usb/usb.hpp"
#include "support/fake_host.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace karv {
namespace {

using test::FakeHost;
using Call = std::vector<std::string>;

TEST(UsbParse, StateDocumentAsUsbipdWritesIt) {
    // usbipd writes no HardwareId: the VID:PID comes from the instance id.
    std::string json = R"j({"Devices": [
        {"BusId": null, "Description": "Hub", "PersistedGuid": "g"},
        {"BusId": "", "Description": "Gone"},
        {"BusId": "1-4", "ClientIPAddress": null, "Description": "USB-SERIAL CH340 (COM3)",
         "InstanceId": "USB\\VID_1A86&PID_7523\\5&2C0B5A3C&0&4", "IsForced": false,
         "PersistedGuid": null, "StubInstanceId": null},
        {"BusId": "2-1", "ClientIPAddress": "172.20.0.1", "Description": "Disk",
         "PersistedGuid": "8b0c", "HardwareId": "0781:5581"},
        {"BusId": "3-3", "ClientIPAddress": "", "PersistedGuid": ""}],
      "Other": {"BusId": 1}})j";
    // The last two values are shared and attached: a PersistedGuid makes the first true and a
    // ClientIPAddress the second, with null and "" both counting as absent. Devices whose BusId is
    // null or empty are left out. VID_1A86&PID_7523 in the instance id becomes "1a86:7523" in
    // lower case.
    EXPECT_EQ(usb_parse_state(json),
              (std::vector<UsbDevice>{{"1-4", "USB-SERIAL CH340 (COM3)", "1a86:7523", false, false},
                                      {"2-1", "Disk", "0781:5581", true, true},
                                      {"3-3", "", "", false, false}}));
    // Keys other than the five are passed over whatever their values, the instance id included.
    EXPECT_EQ(usb_parse_state(R"({"Devices": [{"BusId": "4-1", "InstanceId": 7, "X": null}]})"),
              (std::vector<UsbDevice>{{"4-1", "", "", false, false}}));
    EXPECT_TRUE(usb_parse_state(R"({"Devices": []})").empty());
    EXPECT_TRUE(usb_parse_state(R"({})").empty());
}

// The parser gives all devices or none: a single bad entry, a repeated key or text after the
// document empties the result. A null Description is a fault, although a null BusId merely drops
// the device.
TEST(UsbParse, AnyFaultInTheStateDocumentGivesNoDevices) {
    for (const char* json :
         {R"({"Devices": [{"BusId": "1-1", "BusId": "1-2"}]})", R"({"Devices": [{"BusId": 1}]})",
          R"({"Devices": [{"BusId": "1-1", "Description": null}]})", R"({"Devices": {}})",
          R"({"Devices": [{"BusId": "1-1"}]} x)", R"({"Devices": [)",
          R"({"Devices": [], "Devices": []})", R"({"Devices": [7]})"})
        EXPECT_TRUE(usb_parse_state(json).empty()) << json;
}

TEST(UsbParse, ListTableRowsAndStates) {
    std::string table =
        "Connected:\r\n"
        "BUSID  VID:PID    DEVICE                                                        STATE\r\n"
        "1-4    1a86:7523  USB-SERIAL CH340 (COM3)                                       Not "
        "shared\r\n"
        "1-7    046D:C52B  Logitech USB Input Device, USB Input Device                   "
        "Attached\r\n"
        "2-1    0bda:8153  Realtek  USB GbE Family Controller                            Shared "
        "(forced)\r\n"
        "2-2    0781:5581  Disk                                                          "
        "Allowed\r\n"
        "2-3    0781:5582  Cam                                                           NOT "
        "SHARED\r\n"
        "2-4    0781:5583  Old                                                           Attached "
        "- Ubuntu\n"
        "       0bda:0411  Generic SuperSpeed USB Hub                                    "
        "Incompatible hub\r\n"
        "  3-1  0781:5583  Indented                                                      Shared\r\n"
        "\r\n"
        "Persisted:\r\n"
        "GUID                                  DEVICE\r\n";
    // Rows must start with a bus id in the first column, so the hub row, the indented row and the
    // headings yield nothing. States match in any letter case, and "Attached - Ubuntu" still
    // counts as attached. A state found at the end of the row bounds the description, which is why
    // the double blank in "Realtek  USB" survives. The VID:PID is kept as printed, here in upper
    // case for 1-7.
    EXPECT_EQ(usb_parse_list(table),
              (std::vector<UsbDevice>{
                  {"1-4", "USB-SERIAL CH340 (COM3)", "1a86:7523", false, false},
                  {"1-7", "Logitech USB Input Device, USB Input Device", "046D:C52B", true, true},
                  {"2-1", "Realtek  USB GbE Family Controller", "0bda:8153", true, false},
                  {"2-2", "Disk", "0781:5581", false, false},
                  {"2-3", "Cam", "0781:5582", false, false},
                  {"2-4", "Old", "0781:5583", true, true}}));
    // Without a state it knows, the first run of two blanks ends the description.
    EXPECT_EQ(usb_parse_list_line("5-1 abcd:ef01 Some  thing   Busy"),
              (UsbDevice{"5-1", "Some", "abcd:ef01", true, false}));
    // Without a run of two blanks there is no state column, so the line is not a device row.
    EXPECT_FALSE(usb_parse_list_line("5-1 abcd:ef01 Lonely"));
    EXPECT_FALSE(usb_parse_list_line("x-1 abcd:ef01 A  Shared"));
}

// Gives each test a fresh simulated machine with one running and one stopped distribution and two
// devices: 1-4 is not shared, 2-1 is shared, and neither is attached.
class UsbTest : public ::testing::Test {
  protected:
    FakeHost host;
    void SetUp() override {
        test::write_distros(host, R"([{"name": "dev", "state": "Running"},
                                      {"name": "old", "state": "Stopped"}])");
        test::write_file(host.state / "usbipd.json", R"j({"devices": [
            {"busid": "1-4", "vid_pid": "1a86:7523", "description": "USB-SERIAL CH340 (COM3)",
             "guid": null, "client": null},
            {"busid": "2-1", "vid_pid": "0781:5581", "description": "Disk", "guid": "8b0c",
             "client": null}]})j");
    }
    // Reads the file anew on each call, so it shows what the simulated usbipd has just written.
    // The index follows the order in SetUp: 0 is 1-4 and 1 is 2-1.
    nlohmann::json device(size_t i) const {
        return nlohmann::json::parse(test::read_file(host.state / "usbipd.json"))["devices"][i];
    }
    // Each permission prompt is one start of uac.exe, so counting those calls counts the prompts.
    size_t prompts() const { return host.calls_of("uac.exe").size(); }
};

TEST_F(UsbTest, ListFromStateAndFromTheTableWhenStateFails) {
    std::vector<UsbDevice> expected{{"1-4", "USB-SERIAL CH340 (COM3)", "1a86:7523", false, false},
                                    {"2-1", "Disk", "0781:5581", true, false}};
    EXPECT_EQ(*usb_list(), expected);
    EXPECT_TRUE(host.calls_of("usbipd.exe").size() == 2); // --version, state

    // From here on the JSON query fails, and the table has to produce the very same records.
    host.set_switch("usbipd-state-fails");
    EXPECT_EQ(*usb_list(), expected);
    EXPECT_EQ(host.calls_of("usbipd.exe").back(), (Call{"usbipd.exe", "list"}));
}

TEST_F(UsbTest, AttachingASharedDeviceAsksForNoPermission) {
    test::CapturedReports reports;
    ASSERT_TRUE(usb_attach("2-1", std::string("dev")).ok());
    EXPECT_EQ(prompts(), 0u);
    // A device that is already shared needs no bind, the step that asks for permission, so attach
    // runs directly.
    EXPECT_EQ(host.calls_of("usbipd.exe").back(),
              (Call{"usbipd.exe", "attach", "--wsl", "--distribution=dev", "--busid", "2-1"}));
    EXPECT_EQ(reports.text(), "2-1: attaching ...\n2-1: Disk attached\n");
    EXPECT_EQ(device(1)["client"], "172.20.0.1");
}

TEST_F(UsbTest, AttachingAnUnsharedDeviceBindsAndAttachesUnderOnePrompt) {
    test::CapturedReports reports;
    ASSERT_TRUE(usb_attach("1-4", std::nullopt).ok());
    EXPECT_EQ(prompts(), 1u);
    auto calls = host.calls_of("usbipd.exe");
    // Stops the test if there are fewer than two calls; size() - 2 is unsigned and would wrap
    // round to a huge index.
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[calls.size() - 2], (Call{"usbipd.exe", "bind", "--busid", "1-4"}));
    // With no distribution given, the --distribution option is left out altogether.
    EXPECT_EQ(calls.back(), (Call{"usbipd.exe", "attach", "--wsl", "--busid", "1-4"}));
    EXPECT_EQ(reports.text(), "1-4: sharing and attaching (administrator permission required) "
                              "...\n1-4: USB-SERIAL CH340 (COM3) attached\n");
    EXPECT_FALSE(device(0)["guid"].is_null());
    EXPECT_FALSE(device(0)["client"].is_null());
}

TEST_F(UsbTest, AttachRefusalsComeBeforeAnythingChanges) {
    // A stopped distribution and an unknown one get the same message. A bus id has to match its
    // pattern as a whole, so "1-4 & calc" is refused although it starts with a valid id.
    struct Case {
        const char* bus_id;
        std::optional<std::string> distribution;
        const char* message;
    } cases[] = {
        {"9-9", std::nullopt, "9-9: no such USB device"},
        {"2-1", std::string("old"), "old: not running — start it before attaching a device"},
        {"2-1", std::string("ghost"), "ghost: not running — start it before attaching a device"},
        {"1-4 & calc", std::nullopt,
         "1-4 & calc: not a USB bus id (two numbers joined by a dash, as `karv usb list` shows)"},
        {"", std::nullopt,
         ": not a USB bus id (two numbers joined by a dash, as `karv usb list` shows)"},
    };
    for (const auto& c : cases) {
        auto attached = usb_attach(c.bus_id, c.distribution);
        ASSERT_FALSE(attached.ok()) << c.bus_id;
        EXPECT_EQ(attached.error().text(), c.message);
    }
    // Queries such as the state listing are allowed to have run, so the check looks at the
    // subcommand in call[1] and excludes just the two that change something.
    for (const auto& call : host.calls_of("usbipd.exe"))
        EXPECT_TRUE(call[1] != "attach" && call[1] != "bind") << call[1];
    EXPECT_EQ(prompts(), 0u);
    EXPECT_TRUE(device(0)["guid"].is_null());

    // Comes last because the switch stays on for this host and because the attempt itself raises a
    // prompt, which would spoil the count of zero above.
    host.set_switch("uac", "decline");
    auto declined = usb_attach("1-4", std::nullopt);
    ASSERT_FALSE(declined.ok());
    EXPECT_EQ(declined.error().text(), "administrator permission was declined");
}

TEST_F(UsbTest, DetachAndItsFailure) {
    ASSERT_TRUE(usb_attach("2-1", std::nullopt).ok());
    // Starts after the attach, so its progress lines are not part of the compared text.
    test::CapturedReports reports;
    ASSERT_TRUE(usb_detach("2-1").ok());
    EXPECT_EQ(reports.text(), "2-1: detached\n");
    EXPECT_TRUE(device(1)["client"].is_null());

    auto missing = usb_detach("7-7");
    ASSERT_FALSE(missing.ok());
    // The tool's own error line is passed on behind the dash, so the user sees the actual cause.
    EXPECT_EQ(missing.error().text(),
              "7-7: detach failed — usbipd: error: There is no device with busid '7-7'.");
}

TEST_F(UsbTest, WithoutUsbipdEveryOperationNamesThePackageToInstall) {
    host.set_switch("usbipd-missing");
    const std::string message = "usbipd-win is not installed — run `winget install --exact "
                                "dorssel.usbipd-win` from an administrator terminal";
    // The same message must come from each operation, whatever its arguments, so the check for the
    // program comes before any work on the device.
    EXPECT_FALSE(usbipd_installed());
    EXPECT_EQ(usb_list().error().text(), message);
    EXPECT_EQ(usb_attach("1-4", std::nullopt).error().text(), message);
    EXPECT_EQ(usb_detach("1-4").error().text(), message);
}

} // namespace
} // namespace karv
