// What the five list pages show where their rows would be, as the event pump leaves the state:
// nothing before the first read ends, the failure's message when the read failed, the empty
// list's note only after a read found nothing, and the rows of the last good read after a later
// read failed.

#include "gui/app/event_pump.hpp"
#include "gui/page_fixture.hpp"
#include "gui/pages.hpp"

#include <functional>

namespace karv::gui {
namespace {

using E = WorkerEvent;
using testing::find_node;
using testing::texts_of;

struct PageCase {
    std::string title;
    Element (*render)(const Karv&, const std::weak_ptr<Karv>&);
    Listing listing;
    std::string label; // the page load's job label
    std::function<E::Value(bool with_row)> list;
    std::string row;
    std::string empty_note;
};

std::vector<PageCase> page_cases() {
    return {
        {"machines",
         [](const Karv& view, const std::weak_ptr<Karv>& handle) {
             return render_machines_page(view, handle);
         },
         Listing::Machines, "Reading distributions",
         [](bool row) {
             return E::Machines{row ? std::vector<DistroDetails>{DistroDetails{.name = "dev"}}
                                    : std::vector<DistroDetails>{}};
         },
         "machine-dev", "No WSL distributions registered. New machine makes one."},
        {"network", render_network_page, Listing::Forwards, "Reading port forwards",
         [](bool row) {
             return E::Forwards{row ? std::vector<Forward>{{"0.0.0.0", 8080, "172.20.1.2", 80}}
                                    : std::vector<Forward>{}};
         },
         "forward-0.0.0.0-8080", "No port forwarding rules."},
        {"usb", render_usb_page, Listing::Usb, "Reading USB devices",
         [](bool row) {
             return E::Usb{row ? std::vector<UsbDevice>{{"1-4", "Serial", "1a86:7523"}}
                               : std::vector<UsbDevice>{}};
         },
         "usb-1-4", "No USB devices."},
        {"tasks", render_tasks_page, Listing::Tasks, "Reading scheduled tasks",
         [](bool row) {
             return E::Tasks{row ? std::vector<ScheduledTask>{{"nightly", "true", "DAILY"}}
                                 : std::vector<ScheduledTask>{}};
         },
         "task-nightly", "No scheduled tasks."},
        {"disks", render_disks_page, Listing::Disks, "Reading disks",
         [](bool row) {
             return E::Disks{row ? std::vector<PhysicalDisk>{{"\\\\.\\PHYSICALDRIVE1", "Stick"}}
                                 : std::vector<PhysicalDisk>{}};
         },
         "disk-\\\\.\\PHYSICALDRIVE1", "No mountable physical disks."},
    };
}

class ListReadPages : public test::PageFixture {
  protected:
    void apply(E::Value event) { apply_worker_event(*karv, WorkerEvent{std::move(event)}); }
    // The texts where the rows go: the third part of every page.
    std::string body_text(const PageCase& c) {
        Element page = c.render(*karv, karv);
        return texts_of(page.node().children.at(2).node());
    }
    bool shows_row(const PageCase& c) {
        Element page = c.render(*karv, karv);
        return find_node(page.node(), c.row) != nullptr;
    }
};

TEST_F(ListReadPages, TheEmptyNoteShowsOnlyAfterAReadFoundNothing) {
    for (const auto& c : page_cases()) {
        SCOPED_TRACE(c.title);
        open(); // a fresh window: nothing read yet
        const std::string failure = c.title + " listing failed — simulated";
        struct Step {
            std::string what;
            std::function<void()> act;
            std::string body; // the texts where the rows go; empty with a row
            bool row;
        } steps[] = {
            {"before the first read ends", [] {}, "", false},
            {"another job's failure is not the list's",
             [&] {
                 apply(E::Failed{"Publishing port 80", "port: not running", false});
             },
             "", false},
            {"the first read failed",
             [&] {
                 apply(E::Failed{c.label, failure, true, c.listing});
             },
             failure, false},
            {"a read found nothing", [&] { apply(c.list(false)); }, c.empty_note, false},
            {"a read found a row", [&] { apply(c.list(true)); }, "", true},
            {"a later read failed: the row stays",
             [&] {
                 apply(E::Failed{c.label, failure, true, c.listing});
             },
             "", true},
            {"the next read found nothing again", [&] { apply(c.list(false)); }, c.empty_note,
             false},
            {"a failure after an empty read shows in its place",
             [&] {
                 apply(E::Failed{c.label, failure, true, c.listing});
             },
             failure, false},
        };
        for (const auto& step : steps) {
            step.act();
            EXPECT_EQ(shows_row(c), step.row) << step.what;
            if (!step.row)
                EXPECT_EQ(body_text(c), step.body) << step.what;
            else
                EXPECT_EQ(body_text(c).find(failure), std::string::npos) << step.what;
        }
    }
}

// usbipd-win missing is a read that ended well: only then does the page say so.
TEST_F(ListReadPages, UsbipdMissingIsSaidOnlyAfterAReadFoundIt) {
    const auto usb = page_cases()[2];
    EXPECT_EQ(body_text(usb), "");
    apply(E::Usb{std::nullopt});
    EXPECT_EQ(body_text(usb), "Nothing to show until usbipd-win is installed.");
    apply(E::Failed{usb.label, "usbipd list failed — exit code 1", true, Listing::Usb});
    EXPECT_EQ(body_text(usb), "usbipd list failed — exit code 1");
}

} // namespace
} // namespace karv::gui
