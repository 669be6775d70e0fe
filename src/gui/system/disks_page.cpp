// The Disks page: the physical disks WSL can mount (never the boot disk), mounting a partition
// or the whole of the selected one, mounting a disk image, and unmounting everything.

#include "core/info/human_size.hpp"
#include "gui/app/prompts.hpp"
#include "gui/pages.hpp"
#include "gui/system/page_parts.hpp"
#include "gui/system/system_layout.hpp"
#include "gui/ui/blocks.hpp"

namespace karv::gui {

namespace {

// The Mount dialog asks which partition, starting from the first.
ClickHandler on_mount_click(const std::weak_ptr<Karv>& handle, std::string device_id) {
    // The handler keeps the id of the disk selected when the toolbar was drawn, and the dialog
    // carries it on to the mount job. No redraw is asked for here, as open_modal does that.
    return dialog_click(handle, [device_id = std::move(device_id)](Karv& karv) {
        karv.open_modal("1", ModalState{ModalState::Mount{device_id}});
    });
}

// Acts on no particular disk, so the button needs no selection.
ClickHandler on_unmount_all_click(const std::weak_ptr<Karv>& handle) {
    return view_click(handle, [](Karv& karv) { karv.dispatch_job(Job{Job::UnmountAll{}}); });
}

ClickHandler on_disk_row_click(const std::weak_ptr<Karv>& handle, std::string device_id) {
    // Only the view's state changes. The redraw that view_click asks for then marks the row and
    // brings the Mount button to life.
    return view_click(
        handle, [device_id = std::move(device_id)](Karv& karv) { karv.selected_disk = device_id; });
}

Element toolbar(const Karv& view, const std::weak_ptr<Karv>& handle) {
    // Left empty while no disk is selected, which makes action_button draw Mount dimmed and
    // without a handler. The other buttons do not depend on the selection.
    std::optional<ClickHandler> mount;
    if (view.selected_disk)
        mount = on_mount_click(handle, *view.selected_disk);
    return ui_toolbar()
        .child(action_button("mount", "Mount", std::move(mount)))
        .child(action_button("mount-image", "Mount an image ...",
                             [handle] { on_mount_image_click(handle); }))
        .child(action_button("unmount", "Unmount all", on_unmount_all_click(handle)))
        .child(toolbar_spacer())
        .child(refresh_button("disk-refresh", handle));
}

// The cell widths 190, 260, 100 and 80 must match the header in body, or the columns no longer
// line up.
Element disk_row(const PhysicalDisk& disk, const Karv& view, const std::weak_ptr<Karv>& handle) {
    // With no disk selected the comparison is false for each row, since an empty optional equals
    // no id.
    return ui_table_row("disk-" + disk.device_id, view.selected_disk == disk.device_id)
        .on_click(on_disk_row_click(handle, disk.device_id))
        .child(ui_cell(disk.device_id, 190))
        .child(ui_cell(disk.model, 260))
        .child(ui_cell(human_size(disk.size), 100))
        .child(ui_cell(disk.interface_type, 80));
}

Element body(const Karv& view, const std::weak_ptr<Karv>& handle) {
    Element body = div().flex_col();
    // An empty list returns early, without a table header; disks_read goes along to the element
    // shown in its place.
    if (view.disks.empty())
        return body.child(empty_list_body(view.disks_read, "No mountable physical disks."));
    body.child(ui_table_header({{"Device", 190}, {"Model", 260}, {"Size", 100}, {"Bus", 80}}));
    // Rows appear in the order the view holds the disks, without sorting here.
    for (const auto& disk : view.disks)
        body.child(disk_row(disk, view, handle));
    return body;
}

} // namespace

Element render_disks_page(const Karv& view, const std::weak_ptr<Karv>& handle) {
    // The hint explains two things a user may trip over: why a disk is absent from the list, and
    // why a mount is not tied to one machine.
    return page_layout(toolbar(view, handle),
                       ui_hint("The disk Windows boots from is not listed: mounting it would take "
                               "it away from the running system. A mount is shared by every "
                               "distribution."),
                       body(view, handle));
}

} // namespace karv::gui
