// The Network, USB, Tasks and Disks pages end to end: clicks in the drawn window, the real
// worker thread, and the simulated Windows host answering it.

#include "core/lifecycle/file_io.hpp"
#include "gui/app/karv.hpp"
#include "gui/manual_ui_host.hpp"
#include "gui/page_check.hpp"
#include "gui/pages.hpp"
#include "gui/system_host_state.hpp"
#include "support/fake_host.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <thread>

namespace karv::gui {
namespace {

using nlohmann::json;
using testing::label_of;

// One running machine "dev" at 172.20.1.2, two port-proxy rules on 8080, one shared USB device
// and one mountable disk beside the boot disk.
class SystemPagesHost : public ::testing::Test {
  protected:
    test::FakeHost host;
    test::ManualUiHost ui;
    std::shared_ptr<Karv> karv;

    void SetUp() override {
        host.import_distribution("dev", true);
        // The import wrote distros.json; it is read back and edited so that the other fields of
        // dev stay as the import left them. The address set here is the one that forwards to dev
        // connect to.
        auto distros = json::parse(test::read_file(host.state / "distros.json"));
        for (auto& d : distros)
            if (d["name"] == "dev") {
                d["state"] = "Running";
                d["ipv4"] = "172.20.1.2";
            }
        test::write_file(host.state / "distros.json", distros.dump());
        // The tools' state has to be in place before Karv::create, which already starts reads of
        // its own.
        write_state("netsh.json", test::port_rules_on_8080());
        write_state("usbipd.json", {{"devices", {test::shared_serial_converter()}}});
        write_state("disks.json", test::boot_and_backup_disks());
        auto created = Karv::create(ui);
        ASSERT_TRUE(created.ok()) << created.error().text();
        karv = std::move(*created);
        // Lets the jobs started by create end, in success or failure, so that the first run() of a
        // test starts with an idle worker.
        ASSERT_TRUE(settle([&] { return ended(karv->status_line); }));
    }

    // karv is null when create failed in SetUp, since gtest calls TearDown even then. The result
    // of the wait is ignored: a timeout here does not fail the test.
    void TearDown() override {
        // The worker is idle before the host goes.
        if (karv)
            settle([&] { return ended(karv->status_line); });
    }

    void write_state(const std::string& file, const json& value) const {
        test::write_file(host.state / file, value.dump());
    }

    // Runs the event pump until `done` holds, for at most ten seconds.
    template <class Done> bool settle(Done done) {
        // Each pass moves the ui on by 60 ms but sleeps only 10 ms, so 1000 passes give ten
        // seconds of sleep and 60 seconds of ui time. The sleep is what gives the worker thread
        // time to do its work. `done` is asked after the pump, so it sees what that pass applied.
        for (int pass = 0; pass < 1000; ++pass) {
            ui.advance(std::chrono::milliseconds(60));
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // Looks at the ending alone, so the end of any job counts, a failed one too; a cleared status
    // line is not an end. Callers that care which job it was compare the whole line afterwards.
    static bool ended(std::string_view status) {
        return status.ends_with(": done") || status.ends_with(": failed");
    }

    // Runs `act`, then the event pump until the job `label` has ended and its events are
    // applied. Every earlier job has ended already, so no older status can pass for it.
    template <class Act> void run(Act act, const std::string& label) {
        // Without the clearing, the ": done" of the job before would end the wait on its first
        // pass.
        karv->status_line.clear();
        act();
        ASSERT_TRUE(settle([&] { return ended(karv->status_line); })) << label;
        EXPECT_EQ(karv->status_line, label + ": done");
    }

    // Shows the page; its reads end with the machine list.
    void open_page(Page page) {
        run([&] { karv->select_page(page); }, "Reading distributions");
        ASSERT_FALSE(karv->dialog);
    }

    Element window() const { return karv->render(karv); }
    // Does not wait, which suits clicks that only select a row or open a dialog. Those start no
    // job, so the overload with a label would wait the full ten seconds for them and fail.
    void click(std::string_view id) { testing::click(window(), id); }
    void click(std::string_view id, const std::string& label) {
        run([&] { click(id); }, label);
    }
    bool shows(std::string_view id) const {
        Element drawn = window();
        return testing::find_node(drawn.node(), id) != nullptr;
    }
    // A dimmed button is still drawn but has no handler, so shows() is true for it and live() is
    // false.
    bool live(std::string_view id) const {
        Element drawn = window();
        return static_cast<bool>(testing::node_by_id(drawn, id).on_click);
    }
    std::vector<std::string> cells(std::string_view row) const {
        std::vector<std::string> texts;
        Element drawn = window();
        for (const auto& cell : testing::node_by_id(drawn, row).children)
            texts.push_back(label_of(cell.node()));
        return texts;
    }
    // Types `input` into the open dialog and confirms it.
    void confirm(const std::string& input) {
        ASSERT_TRUE(karv->dialog);
        karv->modal_input.set_text(input);
        click("modal-ok");
    }
    void confirm(const std::string& input, const std::string& label) {
        run([&] { confirm(input); }, label);
    }
    // An empty string means that no dialog is open at all, so comparing with "" also catches an
    // input dialog left open, which gives "another dialog".
    std::string notice() const {
        if (!karv->dialog)
            return "";
        auto* notice = std::get_if<ModalState::Notice>(&karv->dialog->value);
        return notice ? notice->title + ": " + notice->body : "another dialog";
    }
    // Reads the simulated host's own file, so a test sees what changed there and not just what the
    // page claims. The order is that of the file: a newly published rule comes last.
    std::vector<std::string> rules() const {
        std::vector<std::string> out;
        const json netsh = json::parse(test::read_file(host.state / "netsh.json"));
        for (const auto& r : netsh["portproxy"])
            out.push_back(r["listenaddress"].get<std::string>() + ":" +
                          r["listenport"].get<std::string>());
        return out;
    }
};

TEST_F(SystemPagesHost, PublishAPortThenRemoveExactlyTheRulesClicked) {
    open_page(Page::Network);
    EXPECT_TRUE(shows("forward-0.0.0.0-8080") && shows("forward-127.0.0.1-8080"));
    ASSERT_TRUE(live("publish")) << "the only machine is the target";

    click("publish");
    confirm("3000", "Publishing port 3000");
    EXPECT_EQ(notice(), "");
    // The one number typed serves as both the listening and the connecting port, and the address
    // is the one SetUp gave dev.
    EXPECT_EQ(cells("forward-0.0.0.0-3000"),
              (std::vector<std::string>{"0.0.0.0", "3000", "172.20.1.2", "3000", "Remove"}));
    EXPECT_EQ(rules(),
              (std::vector<std::string>{"0.0.0.0:8080", "127.0.0.1:8080", "0.0.0.0:3000"}));

    click("drop-0.0.0.0-3000", "Removing the forward on 3000");
    EXPECT_FALSE(shows("forward-0.0.0.0-3000"));
    // Of the two rules on 8080, only the one on 127.0.0.1 goes.
    click("drop-127.0.0.1-8080", "Removing the forward on 8080");
    EXPECT_EQ(notice(), "");
    // Both rules on 8080 give the same job label, which names only the port; the rule left on the
    // host shows that the address was respected as well.
    EXPECT_EQ(rules(), (std::vector<std::string>{"0.0.0.0:8080"}));
    EXPECT_TRUE(shows("forward-0.0.0.0-8080"));
    EXPECT_FALSE(shows("forward-127.0.0.1-8080"));
}

TEST_F(SystemPagesHost, AttachThenDetachTheSelectedDevice) {
    open_page(Page::Usb);
    EXPECT_EQ(cells("usb-1-4"),
              (std::vector<std::string>{"1-4", "USB Serial Converter", "Shared"}));
    EXPECT_FALSE(live("attach"));
    click("usb-1-4");
    ASSERT_TRUE(live("attach") && live("detach"));

    click("attach", "Attaching 1-4");
    EXPECT_EQ(notice(), "");
    EXPECT_EQ(cells("usb-1-4").back(), "Attached");

    click("detach", "Detaching 1-4");
    EXPECT_EQ(notice(), "");
    EXPECT_EQ(cells("usb-1-4").back(), "Shared");
    // The selection outlives both jobs and the refreshed rows, which is why Detach needed no
    // second click on the row.
    EXPECT_EQ(karv->selected_usb, "1-4");
}

TEST_F(SystemPagesHost, ScheduleRunAndDeleteATask) {
    open_page(Page::Tasks);
    ASSERT_FALSE(shows("task-backup"));
    // Three dialogs follow one another: name, command, time. The first two confirmations only lead
    // to the next dialog, so just the third waits for a job.
    click("schedule");
    confirm("backup");
    confirm("make backup");
    confirm("02:30", "Scheduling backup");
    EXPECT_EQ(notice(), "");
    ASSERT_TRUE(shows("task-backup"));
    EXPECT_EQ(cells("task-backup").front(), "backup");

    click("task-backup");
    click("run-now", "Running backup");
    EXPECT_EQ(notice(), "");
    EXPECT_NE(std::find(karv->log.begin(), karv->log.end(), "backup: started"), karv->log.end());

    // Delete asks first: this click sends no job, and the task goes only once modal-ok is clicked.
    click("drop-task");
    ASSERT_TRUE(karv->dialog);
    EXPECT_EQ(std::get<ModalState::Confirm>(karv->dialog->value).message,
              "Delete the task backup?");
    click("modal-ok", "Deleting backup");
    EXPECT_EQ(notice(), "");
    EXPECT_FALSE(shows("task-backup"));
    // The deleted task is no longer selected: nothing is left to run or delete.
    EXPECT_FALSE(karv->selected_task);
    EXPECT_FALSE(live("run-now") || live("drop-task"));
}

TEST_F(SystemPagesHost, MountAnImageThenTheSelectedDisk) {
    test::write_file(host.root / "data.vhdx", "vhdx");
    open_page(Page::Disks);
    // The size is in units of 1024: 2000398934016 bytes / 1024^4 = 1.819, shown as 1.82 TB.
    EXPECT_EQ(cells("disk-\\\\.\\PHYSICALDRIVE1"),
              (std::vector<std::string>{"\\\\.\\PHYSICALDRIVE1", "Backup HDD", "1.82 TB", "USB"}));
    EXPECT_FALSE(shows("disk-\\\\.\\PHYSICALDRIVE0")) << "never the boot disk";

    // This click only opens the picker. The job starts when the picker is answered, so run() is
    // wrapped around the answer.
    click("mount-image");
    const std::string image = path_text(host.root / "data.vhdx");
    run([&] { ui.picker.answer(std::vector<std::string>{image}); }, "Mounting " + image);
    EXPECT_EQ(notice(), "Mounted: Mounted at /mnt/wsl/" + image);

    // The notice of the first mount is still open here; the clicks reach the row and the button by
    // id all the same, and the mount dialog takes its place.
    click("disk-\\\\.\\PHYSICALDRIVE1");
    click("mount");
    confirm("1", "Mounting \\\\.\\PHYSICALDRIVE1");
    EXPECT_EQ(notice(), "Mounted: Mounted at /mnt/wsl/PHYSICALDRIVE1");
}

// A listing tool that fails fails the page's load: "error: " and the tool's first lines in the
// log, "{label}: failed" in the status bar, no dialog, and the rows of the last good read stay.
TEST_F(SystemPagesHost, AFailingListingToolFailsTheLoadAndClaimsNoEmptyList) {
    // SetUp writes no tasks, and each case needs a row from a good read that can be seen to stay.
    write_state("schtasks.json", {{"tasks",
                                   {{{"path", "\\karv\\nightly"},
                                     {"action", "wsl.exe -d dev -- true"},
                                     {"kind", "DAILY"},
                                     {"status", "Ready"},
                                     {"next_run", "N/A"}}}}});
    // `rules` is what the simulated tool's fault switch is set to, and `row` is the id of a row
    // that must outlast the failure.
    struct Case {
        Page page;
        Job load;
        std::string label;
        std::string tool;
        std::string rules;
        std::string error; // the start of the logged line
        std::string row;
        std::string empty_note;
    } cases[] = {
        {Page::Network, Job{Job::ListForwards{}}, "Reading port forwards", "netsh.exe", "fail show",
         "error: netsh interface portproxy show failed — simulated failure of netsh.exe",
         "forward-0.0.0.0-8080", "No port forwarding rules."},
        {Page::Usb, Job{Job::ListUsb{}}, "Reading USB devices", "usbipd.exe",
         "crash state\ncrash list", "error: usbipd list failed — exit code ", "usb-1-4",
         "No USB devices."},
        {Page::Tasks, Job{Job::ListTasks{}}, "Reading scheduled tasks", "schtasks.exe",
         "garbage /FO CSV", "error: schtasks /Query failed — dev ", "task-nightly",
         "No scheduled tasks."},
        {Page::Disks, Job{Job::ListDisks{}}, "Reading disks", "powershell.exe",
         "fail Win32_DiskDrive",
         "error: PowerShell Win32_DiskDrive query failed — simulated failure of powershell.exe",
         "disk-\\\\.\\PHYSICALDRIVE1", "No mountable physical disks."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        open_page(c.page);
        ASSERT_TRUE(shows(c.row));

        host.set_switch("fault-" + c.tool, c.rules);
        karv->status_line.clear();
        // The one load is dispatched directly: going through the page would also read the machine
        // list, whose status would then replace the failure.
        karv->dispatch_job(c.load);
        ASSERT_TRUE(settle([&] { return ended(karv->status_line); }));
        EXPECT_EQ(karv->status_line, c.label + ": failed");
        ASSERT_FALSE(karv->log.empty());
        EXPECT_TRUE(karv->log.back().starts_with(c.error)) << karv->log.back();
        EXPECT_FALSE(karv->dialog);
        EXPECT_TRUE(shows(c.row)) << "the rows of the last good read stay";

        EXPECT_EQ(testing::texts_of(window().node()).find(c.empty_note), std::string::npos);
        // The list's own record of the failure is the logged line without its prefix: "error:
        // usbipd list failed" and what follows is kept from "usbipd" on.
        EXPECT_EQ(karv->list_read(*job_listing(c.load)).failure,
                  karv->log.back().substr(std::string("error: ").size()));
        host.clear_switch("fault-" + c.tool);
    }
}

// A window whose first reads failed shows each failure where the list would be, never the note
// of an empty list; the next good read shows the rows.
TEST_F(SystemPagesHost, AFirstReadThatFailedShowsTheFailureInPlaceOfTheList) {
    // The window from SetUp has already read good lists, so it is dropped, once idle, and a new
    // one is created with the faults in place.
    settle([&] { return ended(karv->status_line); });
    karv.reset();
    host.set_switch("fault-wsl.exe", "fail --list");
    host.set_switch("fault-netsh.exe", "fail show");
    auto created = Karv::create(ui);
    ASSERT_TRUE(created.ok()) << created.error().text();
    karv = std::move(*created);
    ASSERT_TRUE(settle([&] { return ended(karv->status_line); }));
    EXPECT_EQ(karv->status_line, "Reading distributions: failed");
    // The page alone: the log pane below it holds every "error: " line anyway.
    std::string shown = testing::texts_of(render_machines_page(*karv, karv).node());
    EXPECT_NE(shown.find("wsl.exe --list failed — simulated failure of wsl.exe"), std::string::npos)
        << shown;
    EXPECT_EQ(shown.find("No WSL distributions registered."), std::string::npos) << shown;

    karv->status_line.clear();
    // open_page() cannot be used here, as it expects the reads to end in ": done" and wsl.exe
    // still fails.
    karv->select_page(Page::Network);
    ASSERT_TRUE(settle([&] { return ended(karv->status_line); }));
    shown = testing::texts_of(render_network_page(*karv, karv).node());
    EXPECT_NE(shown.find("netsh interface portproxy show failed — simulated failure of netsh.exe"),
              std::string::npos)
        << shown;
    EXPECT_EQ(shown.find("No port forwarding rules."), std::string::npos) << shown;

    // Both faults have to go: open_page() also waits for the machine list, which comes from
    // wsl.exe.
    host.clear_switch("fault-wsl.exe");
    host.clear_switch("fault-netsh.exe");
    open_page(Page::Network);
    EXPECT_TRUE(shows("forward-0.0.0.0-8080"));
    EXPECT_EQ(testing::texts_of(render_network_page(*karv, karv).node()).find("failed —"),
              std::string::npos);
}

} // namespace
} // namespace karv::gui
