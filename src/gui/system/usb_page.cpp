// The USB page: the host's USB devices as usbipd-win reports them, attaching the selected one
// to the target machine and detaching it, or how to install usbipd-win when it is missing.

#include "core/usb/usb.hpp"
#include "gui/pages.hpp"
#include "gui/system/page_parts.hpp"
#include "gui/system/system_layout.hpp"
#include "gui/ui/blocks.hpp"

#include <string>

namespace karv::gui {

namespace {

std::string missing_hint() {
    return "usbipd-win is not installed — WSL cannot see USB devices without it. Install it "
           "with: " +
           std::string(usbipd_install_command);
}

ClickHandler on_attach_click(const std::weak_ptr<Karv>& handle, std::string bus_id,
                             std::string machine) {
    // Both values are captured when the toolbar is drawn, so the job names the device and the
    // machine of that moment. They are copied into the job, not moved, so a second click sends the
    // same pair.
    return view_click(handle,
                      [bus_id = std::move(bus_id), machine = std::move(machine)](Karv& karv) {
                          karv.dispatch_job(Job{Job::AttachUsb{bus_id, machine}});
                      });
}

ClickHandler on_detach_click(const std::weak_ptr<Karv>& handle, std::string bus_id) {
    return view_click(handle, [bus_id = std::move(bus_id)](Karv& karv) {
        karv.dispatch_job(Job{Job::DetachUsb{bus_id}});
    });
}

// Selecting by bus id rather than by position lets device_row() mark the same device after the
// list has been read again in another order.
ClickHandler on_usb_row_click(const std::weak_ptr<Karv>& handle, std::string bus_id) {
    return view_click(handle,
                      [bus_id = std::move(bus_id)](Karv& karv) { karv.selected_usb = bus_id; });
}

Element toolbar(const Karv& view, const std::weak_ptr<Karv>& handle) {
    std::optional<ClickHandler> attach, detach;
    // Detaching needs only a device, attaching needs a target machine too. With a device selected
    // and no machine, "Detach" gets a handler and "Attach" gets an empty optional.
    if (view.selected_usb) {
        if (auto machine = target_machine(view))
            attach = on_attach_click(handle, *view.selected_usb, std::move(*machine));
        detach = on_detach_click(handle, *view.selected_usb);
    }
    return ui_toolbar()
        .child(action_button("attach", "Attach", std::move(attach)))
        .child(action_button("detach", "Detach", std::move(detach)))
        .child(toolbar_spacer())
        .child(refresh_button("usb-refresh", handle));
}

// The attached flag outranks the shared one: a device with both set reads "Attached", and sharing
// decides only between the other two texts.
std::string device_state(const UsbDevice& device) {
    if (device.attached)
        return "Attached";
    return device.shared ? "Shared" : "Not shared";
}

Element device_row(const UsbDevice& device, const Karv& view, const std::weak_ptr<Karv>& handle) {
    const bool selected = view.selected_usb == device.bus_id;
    // The state cell is 110 px wide to match its column in the header of device_table(); the two
    // widths must change together.
    Element state =
        text_ellipsis(div().width(px(110)).overflow_hidden().child(device_state(device)));
    return ui_table_row("usb-" + device.bus_id, selected)
        .on_click(on_usb_row_click(handle, device.bus_id))
        .child(ui_cell(device.bus_id, 80))
        .child(ui_cell(device.description, 320))
        .child(std::move(state));
}

Element device_table(const std::vector<UsbDevice>& devices, const Karv& view,
                     const std::weak_ptr<Karv>& handle) {
    Element body = div().flex_col();
    if (devices.empty())
        return body.child(empty_list_body(view.usb_read, "No USB devices."));
    body.child(ui_table_header({{"Bus id", 80}, {"Device", 320}, {"State", 110}}));
    for (const auto& device : devices)
        body.child(device_row(device, view, handle));
    return body;
}

} // namespace

Element render_usb_page(const Karv& view, const std::weak_ptr<Karv>& handle) {
    // Whether usbipd-win is there is known only once a read has ended well; before that, and
    // when the read failed without earlier devices to show, the page claims neither.
    const bool has_devices = view.usb_devices && !view.usb_devices->empty();
    // Earlier devices outlive a failed read: with two devices kept and a failure set, has_devices
    // is true and the table is still drawn. With none, a failure or a read that has not succeeded
    // ends here, and this has to come before the install hint.
    if (!has_devices && (view.usb_read.failure || !view.usb_read.succeeded))
        return page_layout(toolbar(view, handle), ui_hint(""),
                           div().flex_col().child(empty_list_body(view.usb_read, "")));
    // Past the check above, an unset list means that the read succeeded and still gave no list,
    // which is taken as usbipd-win missing. A list that is set but empty goes on to
    // device_table(), which handles it as "No USB devices."
    if (!view.usb_devices)
        return page_layout(toolbar(view, handle), ui_hint(missing_hint()),
                           div().child(ui_note("Nothing to show until usbipd-win is installed.")));
    return page_layout(toolbar(view, handle),
                       ui_hint("Sharing a device asks for administrator permission, once per "
                               "device."),
                       device_table(*view.usb_devices, view, handle));
}

} // namespace karv::gui
