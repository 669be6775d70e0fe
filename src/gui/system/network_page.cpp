// The Network page: the host's port-forwarding rules, publishing a port of the target machine,
// repairing the remembered rules and removing one rule.

#include "gui/pages.hpp"
#include "gui/system/page_parts.hpp"
#include "gui/system/system_layout.hpp"
#include "gui/ui/blocks.hpp"

#include <fmt/format.h>

namespace karv::gui {

namespace {

constexpr std::string_view kMirroredHint =
    "Networking mode: mirrored — the distributions already answer on this machine's addresses, "
    "so a forward is not needed.";
constexpr std::string_view kNatHint =
    "Networking mode: nat — WSL gives a new address on every restart, so a forward made "
    "yesterday may need Repair.";

// Two rules may listen on the same port on different addresses: a row, and what its Remove
// acts on, is the address and the port together.
std::string forward_key(const Forward& forward) {
    return fmt::format("{}-{}", forward.listen_address, forward.listen_port);
}

ClickHandler on_publish_click(const std::weak_ptr<Karv>& handle, std::string machine) {
    return dialog_click(handle, [machine = std::move(machine)](Karv& karv) {
        karv.open_modal("80", ModalState{ModalState::PublishPort{machine}});
    });
}

ClickHandler on_repair_forwards_click(const std::weak_ptr<Karv>& handle) {
    return view_click(handle, [](Karv& karv) { karv.dispatch_job(Job{Job::RepairForwards{}}); });
}

ClickHandler on_remove_forward_click(const std::weak_ptr<Karv>& handle, const Forward& forward) {
    return view_click(handle,
                      [address = forward.listen_address, port = forward.listen_port](Karv& karv) {
                          karv.dispatch_job(Job{Job::RemoveForward{address, port}});
                      });
}

Element toolbar(const Karv& view, const std::weak_ptr<Karv>& handle) {
    std::optional<ClickHandler> publish;
    if (auto machine = target_machine(view))
        publish = on_publish_click(handle, std::move(*machine));
    return ui_toolbar()
        .child(action_button("publish", "Publish a port", std::move(publish)))
        .child(action_button("repair", "Repair", on_repair_forwards_click(handle)))
        .child(toolbar_spacer())
        .child(refresh_button("net-refresh", handle));
}

Element forward_row(const Forward& forward, const std::weak_ptr<Karv>& handle) {
    const std::string key = forward_key(forward);
    // The Remove button is taller than a line of text: the cells sit level with its label.
    return ui_table_row("forward-" + key, false)
        .items_center()
        .child(ui_cell(forward.listen_address, 140))
        .child(ui_cell(std::to_string(forward.listen_port), 70))
        .child(ui_cell(forward.connect_address, 150))
        .child(ui_cell(std::to_string(forward.connect_port), 70))
        .child(danger_button("drop-" + key, "Remove", on_remove_forward_click(handle, forward)));
}

Element body(const Karv& view, const std::weak_ptr<Karv>& handle) {
    Element body = div().flex_col();
    if (view.port_forwards.empty())
        return body.child(empty_list_body(view.forwards_read, "No port forwarding rules."));
    body.child(
        ui_table_header({{"Listen on", 140}, {"Port", 70}, {"Connect to", 150}, {"Port", 70}}));
    for (const auto& forward : view.port_forwards)
        body.child(forward_row(forward, handle));
    return body;
}

} // namespace

Element render_network_page(const Karv& view, const std::weak_ptr<Karv>& handle) {
    // Only the exact mode value means mirrored; anything else is treated as nat.
    const std::string_view hint = view.networking_mode == "mirrored" ? kMirroredHint : kNatHint;
    return page_layout(toolbar(view, handle), ui_hint(std::string(hint)), body(view, handle));
}

} // namespace karv::gui
