// The USB page drawn from the root view's state: attach and detach by the selection and the
// target machine, the not-installed state, device rows with their state, and row selection.

#include "gui/page_fixture.hpp"
#include "gui/pages.hpp"

namespace karv::gui {
namespace {

using testing::Button;
using testing::click;
using testing::label_of;
using testing::toolbar_of;

// Each test puts its state into karv first and then calls page(), which renders a new tree from
// that state.
class UsbPage : public test::PageFixture {
  protected:
    Element page() { return render_usb_page(*karv, karv); }

    void list_devices() {
        // One device for each state the page can show: the two flags give Attached for true and
        // true, Not shared for false and false, and Shared for true and false. The last device
        // also has an empty hardware id and a name long enough to be cut.
        karv->usb_devices = std::vector<UsbDevice>{
            {"1-4", "USB Serial Converter", "0403:6001", true, true},
            {"2-1", "Logitech USB Input Device", "046d:c52b", false, false},
            {"3-1", "Realtek Bluetooth Adapter with a name far longer than its column", "", true,
             false},
        };
    }
};

// Both rules look at the selected bus id alone, never at the list.
TEST_F(UsbPage, AttachNeedsASelectionAndATargetDetachASelection) {
    struct Case {
        const char* title;
        std::vector<std::string> machines;
        std::optional<std::string> selected_usb;
        bool with_list;
        bool attach, detach;
    };
    // Detach follows the selected bus id alone, while Attach also needs a target machine. A sole
    // machine is the target without being selected; with two machines and no selection there is
    // none, so Attach is off and Detach stays on.
    for (const auto& c : std::vector<Case>{
             {"nothing selected", {"dev"}, std::nullopt, true, false, false},
             {"a device and the only machine", {"dev"}, "1-4", true, true, true},
             {"two machines, none selected", {"dev", "web"}, "1-4", true, false, true},
             {"no machine", {}, "1-4", true, false, true},
             {"a device no longer listed", {"dev"}, "9-9", true, true, true},
             {"no list at all", {"dev"}, "1-4", false, true, true},
         }) {
        list_machines(c.machines);
        karv->selected_usb = c.selected_usb;
        // Clears the list of the previous case, so that a case without a list really runs without
        // one.
        karv->usb_devices.reset();
        if (c.with_list)
            list_devices();
        EXPECT_EQ(toolbar_of(page()), (std::vector<Button>{{"attach", "Attach", c.attach},
                                                           {"detach", "Detach", c.detach},
                                                           {},
                                                           {"usb-refresh", "Refresh", true}}))
            << c.title;
    }
}

// The command is typed into an administrator terminal: the page and the core's message must
// send the user to one package, the real one.
TEST_F(UsbPage, TheInstallHintAndTheCoreMessageNameOnePackage) {
    // Must be set before usb_list() runs, since the test needs the error text of the failed call.
    host.set_switch("usbipd-missing");
    auto listed = usb_list();
    ASSERT_FALSE(listed.ok());
    const std::string message = listed.error().text();
    auto open = message.find('`');
    auto close = message.find('`', open + 1);
    // This also covers a message with no backquote at all: open is then npos, open + 1 wraps to 0,
    // and the second search finds nothing either.
    ASSERT_NE(close, std::string::npos) << message;
    const std::string core_command = message.substr(open + 1, close - open - 1);

    // No list together with a read that succeeded is what the page shows as "not installed"; an
    // empty list would mean that there are no devices.
    karv->usb_devices = std::nullopt;
    karv->usb_read.succeeded = true;
    const std::string hint = testing::hint_of(page());
    const std::string lead = "Install it with: ";
    auto at = hint.find(lead);
    ASSERT_NE(at, std::string::npos) << hint;
    // Takes everything up to the end of the hint, so text added after the command would make the
    // comparison below fail.
    const std::string page_command = hint.substr(at + lead.size());

    EXPECT_EQ(page_command, core_command);
    // The comparison above would also pass if both texts named the same wrong package, so the
    // literal command is checked too.
    EXPECT_EQ(core_command, "winget install --exact dorssel.usbipd-win");
}

TEST_F(UsbPage, HintAndEmptyStates) {
    struct Case {
        const char* title;
        // nullopt stands for usbipd-win missing and an empty vector for no devices; the page must
        // give each its own hint and note.
        std::optional<std::vector<UsbDevice>> devices;
        std::string hint;
        std::string note;
    };
    for (const auto& c : std::vector<Case>{
             {"usbipd-win missing", std::nullopt,
              "usbipd-win is not installed — WSL cannot see USB devices without it. Install it "
              "with: winget install --exact dorssel.usbipd-win",
              "Nothing to show until usbipd-win is installed."},
             {"no devices", std::vector<UsbDevice>{},
              "Sharing a device asks for administrator permission, once per device.",
              "No USB devices."},
         }) {
        karv->usb_devices = c.devices;
        karv->usb_read.succeeded = true;
        Element drawn = page();
        EXPECT_EQ(testing::hint_of(drawn), c.hint) << c.title;
        const auto& body = testing::body_of(drawn);
        // An ASSERT, because body[0] is read next and must exist.
        ASSERT_EQ(body.size(), 1u) << c.title;
        EXPECT_EQ(label_of(body[0].node()), c.note) << c.title;
        EXPECT_EQ(toolbar_of(drawn).back(), (Button{"usb-refresh", "Refresh", true}));
    }
}

TEST_F(UsbPage, RowsShowTheDeviceStateAndTheSelection) {
    list_devices();
    karv->selected_usb = "2-1";
    auto drawn = testing::draw(page());
    const auto& body = testing::body_of(drawn.page);
    // The header row and three devices.
    ASSERT_EQ(body.size(), 4u);
    EXPECT_EQ(testing::labels_of_children(body[0]),
              (std::vector<std::string>{"Bus id", "Device", "State"}));

    // Only the row of the selected bus id is marked. The long name is expected as its first 44
    // characters and an ellipsis.
    for (const auto& row : std::vector<testing::DrawnRow>{
             {"usb-1-4", false, {"1-4", "USB Serial Converter", "Attached"}},
             {"usb-2-1", true, {"2-1", "Logitech USB Input Device", "Not shared"}},
             {"usb-3-1", false, {"3-1", "Realtek Bluetooth Adapter with a name far lo…", "Shared"}},
         })
        testing::expect_row(drawn, row);
}

TEST_F(UsbPage, ClicksSendTheirJobOrSelectTheRow) {
    struct Case {
        const char* id;
        std::vector<Job> jobs;
        std::string selected_after;
    };
    // With "dev" as the only machine, Attach has its target without a selection. Clicking a row
    // sends no job and only moves the selection, while Refresh asks for the USB devices first and
    // then for the machines.
    for (const auto& c : std::vector<Case>{
             {"attach", {Job{Job::AttachUsb{"1-4", "dev"}}}, "1-4"},
             {"detach", {Job{Job::DetachUsb{"1-4"}}}, "1-4"},
             {"usb-2-1", {}, "2-1"},
             {"usb-refresh", {Job{Job::ListUsb{}}, Job{Job::ListMachines{}}}, "1-4"},
         }) {
        SCOPED_TRACE(c.id);
        list_machines({"dev"});
        list_devices();
        // Set again for each case, because the row click changes the selection to 2-1.
        karv->selected_usb = "1-4";
        karv->page = Page::Usb;
        click_sends(page(), c.id, c.jobs);
        EXPECT_EQ(karv->selected_usb, c.selected_after);
        // Attach and Detach send their job at once, without opening a dialog to confirm.
        EXPECT_FALSE(karv->dialog);
    }
}

// The bus id and the machine are those of the drawn page.
TEST_F(UsbPage, AttachActsOnWhatThePageShowedWhenDrawn) {
    list_machines({"dev", "web"});
    list_devices();
    karv->selected_machine = "web";
    karv->selected_usb = "1-4";
    Element drawn = page();
    // The state changes but the page is not drawn again. A handler that read karv at the time of
    // the click would send 2-1 to "dev"; the expected job still carries 1-4 and "web", the values
    // present when the tree was built.
    karv->selected_machine = "dev";
    karv->selected_usb = "2-1";
    click(drawn, "attach");
    EXPECT_EQ(sent(), (std::vector<Job>{Job{Job::AttachUsb{"1-4", "web"}}}));
}

} // namespace
} // namespace karv::gui
