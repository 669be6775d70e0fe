// The Disks page drawn from the root view's state: Mount by the disk selection, the rows with
// their sizes, and what each click sends or opens.

#include "core/lifecycle/file_io.hpp"
#include "gui/page_fixture.hpp"
#include "gui/pages.hpp"

namespace karv::gui {
namespace {

using testing::Button;
using testing::click;
using testing::label_of;
using testing::toolbar_of;

class DisksPage : public test::PageFixture {
  protected:
    Element page() { return render_disks_page(*karv, karv); }

    void list_disks() {
        karv->disks = {
            {"\\\\.\\PHYSICALDRIVE1", "Samsung SSD 870 EVO 500GB", "SCSI", 500107862016, 1},
            {"\\\\.\\PHYSICALDRIVE2", "Kingston DataTraveler 3.0 USB Device with a long model",
             "USB", 512, 2},
        };
    }
};

// A mount is shared by every distribution: no machine is needed, only a disk for "Mount".
TEST_F(DisksPage, MountNeedsASelectedDiskTheOthersAreAlwaysLive) {
    for (const auto& selected :
         std::vector<std::optional<std::string>>{std::nullopt, "\\\\.\\PHYSICALDRIVE1"}) {
        list_machines({});
        list_disks();
        karv->selected_disk = selected;
        EXPECT_EQ(toolbar_of(page()),
                  (std::vector<Button>{{"mount", "Mount", selected.has_value()},
                                       {"mount-image", "Mount an image ...", true},
                                       {"unmount", "Unmount all", true},
                                       {},
                                       {"disk-refresh", "Refresh", true}}));
    }
}

TEST_F(DisksPage, WithoutDisksOnlyTheNoteUnderTheHint) {
    karv->disks_read.succeeded = true;
    Element drawn = page();
    EXPECT_EQ(testing::hint_of(drawn),
              "The disk Windows boots from is not listed: mounting it would take it away from the "
              "running system. A mount is shared by every distribution.");
    const auto& body = testing::body_of(drawn);
    ASSERT_EQ(body.size(), 1u);
    EXPECT_EQ(label_of(body[0].node()), "No mountable physical disks.");
}

TEST_F(DisksPage, RowsShowDeviceModelHumanSizeAndBus) {
    list_disks();
    karv->selected_disk = "\\\\.\\PHYSICALDRIVE2";
    auto drawn = testing::draw(page());
    const auto& body = testing::body_of(drawn.page);
    ASSERT_EQ(body.size(), 3u);
    EXPECT_EQ(testing::labels_of_children(body[0]),
              (std::vector<std::string>{"Device", "Model", "Size", "Bus"}));

    for (const auto& row : std::vector<testing::DrawnRow>{
             {"disk-\\\\.\\PHYSICALDRIVE1",
              false,
              {"\\\\.\\PHYSICALDRIVE1", "Samsung SSD 870 EVO 500GB", "465.76 GB", "SCSI"}},
             {"disk-\\\\.\\PHYSICALDRIVE2",
              true,
              {"\\\\.\\PHYSICALDRIVE2", "Kingston DataTraveler 3.0 USB Device…", "512 B", "USB"}},
         })
        testing::expect_row(drawn, row);
}

TEST_F(DisksPage, ClicksSendTheirJobSelectOrOpenTheMountDialog) {
    struct Case {
        const char* id;
        std::vector<Job> jobs;
        std::string selected_after;
        std::optional<std::string> mount_dialog_for;
    };
    const std::string first = "\\\\.\\PHYSICALDRIVE1", second = "\\\\.\\PHYSICALDRIVE2";
    for (const auto& c : std::vector<Case>{
             {"mount", {}, first, first},
             {"unmount", {Job{Job::UnmountAll{}}}, first, std::nullopt},
             {"disk-\\\\.\\PHYSICALDRIVE2", {}, second, std::nullopt},
             {"disk-refresh",
              {Job{Job::ListDisks{}}, Job{Job::ListMachines{}}},
              first,
              std::nullopt},
         }) {
        SCOPED_TRACE(c.id);
        list_disks();
        karv->selected_disk = first;
        karv->page = Page::Disks;
        karv->dialog.reset();
        click_sends(page(), c.id, c.jobs);
        EXPECT_EQ(karv->selected_disk, c.selected_after);
        if (c.mount_dialog_for) {
            ASSERT_TRUE(karv->dialog);
            auto* mount = std::get_if<ModalState::Mount>(&karv->dialog->value);
            ASSERT_TRUE(mount);
            EXPECT_EQ(mount->device_id, *c.mount_dialog_for);
            EXPECT_EQ(karv->modal_input.text(), "1");
        } else {
            EXPECT_FALSE(karv->dialog);
        }
    }
}

// The click only asks for one existing file; the chosen image is mounted, a cancelled prompt
// changes nothing.
TEST_F(DisksPage, MountAnImageAsksForOneFileThenMountsIt) {
    const int redraws = ui.redraws;
    click(page(), "mount-image");
    EXPECT_TRUE(sent().empty());
    EXPECT_FALSE(karv->dialog);
    EXPECT_EQ(ui.redraws, redraws);
    ASSERT_EQ(ui.picker.requests.size(), 1u);
    const auto& request = ui.picker.open_request(0);
    EXPECT_TRUE(request.files && !request.directories && !request.multiple);
    ui.picker.answer(PickCancelled{});
    EXPECT_TRUE(sent().empty());

    click(page(), "mount-image");
    ui.picker.answer(std::vector<std::string>{"/images/data.vhdx"});
    EXPECT_EQ(sent(),
              (std::vector<Job>{Job{Job::MountImage{path_from_utf8("/images/data.vhdx")}}}));
}

} // namespace
} // namespace karv::gui
