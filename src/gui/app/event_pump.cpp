#include "gui/app/event_pump.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

namespace karv::gui {

namespace {

template <class... Fs> struct Arms : Fs... { using Fs::operator()...; };
template <class... Fs> Arms(Fs...) -> Arms<Fs...>;

// A selection survives a new list only when the list still holds it (byte for byte), so that
// no button acts on something that is no longer there.
template <class Item, class Key>
void keep_if_listed(std::optional<std::string>& selection, const std::vector<Item>& list, Key key) {
    if (selection && std::none_of(list.begin(), list.end(),
                                  [&](const Item& item) { return key(item) == *selection; }))
        selection.reset();
}

// A list that arrived is a read that ended well: an earlier failure no longer stands.
void list_read_succeeded(Karv& karv, Listing listing) {
    karv.list_read(listing) = ListRead{true, std::nullopt};
}

void apply_settings(Karv& karv, SettingsForm form) {
    karv.proxy_enabled = form.proxy.enabled;
    karv.memory_input.set_text(form.memory);
    karv.processors_input.set_text(form.processors);
    karv.proxy_host_input.set_text(form.proxy.host);
    karv.proxy_port_input.set_text(form.proxy.port);
    karv.proxy_user_input.set_text(form.proxy.username);
    karv.proxy_password_input.set_text(form.proxy.password);
    karv.no_proxy_input.set_text(form.proxy.no_proxy);
    karv.settings_form = std::move(form);
    karv.settings_loaded = true;
}

} // namespace

void apply_worker_event(Karv& karv, WorkerEvent event) {
    using E = WorkerEvent;
    std::visit(
        Arms{
            [&](E::Log& e) { karv.append_log(e.text, e.partial); },
            [&](E::Progress& e) { karv.status_line = std::move(e.text); },
            [&](E::Failed& e) {
                karv.append_log(fmt::format("error: {}", e.message), false);
                karv.status_line = fmt::format("{}: failed", e.label);
                // The rows of an earlier read stay; the page shows the failure only in place of
                // an empty list.
                if (e.listing)
                    karv.list_read(*e.listing).failure = e.message;
                if (!e.quiet)
                    karv.dialog =
                        ModalState{ModalState::Notice{std::move(e.label), std::move(e.message)}};
            },
            [&](E::Machines& e) {
                keep_if_listed(karv.selected_machine, e.machines,
                               [](const DistroDetails& d) -> const std::string& { return d.name; });
                karv.machine_list = std::move(e.machines);
                list_read_succeeded(karv, Listing::Machines);
            },
            [&](E::Details& e) {
                karv.dialog = ModalState{ModalState::Details{std::move(e.details)}};
            },
            [&](E::WslConf& e) {
                karv.conf_editor.set_text(std::move(e.text));
                karv.dialog = ModalState{ModalState::WslConf{std::move(e.name)}};
            },
            [&](E::Forwards& e) {
                karv.port_forwards = std::move(e.forwards);
                list_read_succeeded(karv, Listing::Forwards);
            },
            [&](E::NetworkingMode& e) { karv.networking_mode = std::move(e.mode); },
            [&](E::Usb& e) {
                if (e.devices)
                    keep_if_listed(
                        karv.selected_usb, *e.devices,
                        [](const UsbDevice& d) -> const std::string& { return d.bus_id; });
                else
                    karv.selected_usb.reset();
                karv.usb_devices = std::move(e.devices);
                list_read_succeeded(karv, Listing::Usb);
            },
            [&](E::Tasks& e) {
                keep_if_listed(karv.selected_task, e.tasks,
                               [](const ScheduledTask& t) -> const std::string& { return t.name; });
                karv.tasks = std::move(e.tasks);
                list_read_succeeded(karv, Listing::Tasks);
            },
            [&](E::Disks& e) {
                keep_if_listed(
                    karv.selected_disk, e.disks,
                    [](const PhysicalDisk& d) -> const std::string& { return d.device_id; });
                karv.disks = std::move(e.disks);
                list_read_succeeded(karv, Listing::Disks);
            },
            [&](E::Mounted& e) {
                karv.dialog = ModalState{
                    ModalState::Notice{"Mounted", fmt::format("Mounted at {}", e.mount_point)}};
            },
            [&](E::Settings& e) { apply_settings(karv, std::move(e.form)); },
            // A cleared Password field now removes the password, and the note goes.
            [&](E::PasswordStored&) { karv.settings_form.proxy.password_unread = false; },
        },
        event.value);
}

bool apply_waiting_events(Karv& karv) {
    // Collected first: an event that arrives while these are applied waits for the next pass.
    std::vector<WorkerEvent> waiting;
    while (auto event = karv.events.try_receive())
        waiting.push_back(std::move(*event));
    for (auto& event : waiting)
        apply_worker_event(karv, std::move(event));
    return !waiting.empty();
}

void pump_worker_events(std::weak_ptr<Karv> view, UiHost& host) {
    host.start_timer(kPumpInterval, [view = std::move(view), &host] {
        auto karv = view.lock();
        if (!karv)
            return;
        if (apply_waiting_events(*karv))
            host.request_redraw();
        karv.reset();
        // A fresh timer after each pass: passes are 60 ms apart from the end of the last one.
        pump_worker_events(view, host);
    });
}

} // namespace karv::gui
