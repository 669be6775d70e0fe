#include "gui/event_text.hpp"

#include <fmt/format.h>

namespace karv::test {

namespace {

template <class... Fs> struct Arms : Fs... { using Fs::operator()...; };
template <class... Fs> Arms(Fs...) -> Arms<Fs...>;

template <class List, class Name> std::string names(const List& list, Name name) {
    std::string out;
    for (const auto& item : list)
        out += (out.empty() ? "" : ", ") + name(item);
    return out;
}

} // namespace

std::string event_text(const gui::WorkerEvent& event) {
    using E = gui::WorkerEvent;
    return std::visit(
        Arms{
            [](const E::Log& e) {
                return fmt::format("{}: {}", e.partial ? "partial" : "log", e.text);
            },
            [](const E::Progress& e) { return fmt::format("progress: {}", e.text); },
            [](const E::Failed& e) {
                return fmt::format("failed: {} | {}{}", e.label, e.message,
                                   e.quiet ? " (quiet)" : "");
            },
            [](const E::Machines& e) {
                return "machines: " + names(e.machines, [](const DistroDetails& d) {
                           return d.running ? d.name + " (running)" : d.name;
                       });
            },
            [](const E::Details& e) {
                return fmt::format("details: {}{}", e.details.name,
                                   e.details.running ? " (running)" : "");
            },
            [](const E::WslConf& e) { return fmt::format("wslconf: {} | {}", e.name, e.text); },
            [](const E::Forwards& e) {
                return "forwards: " +
                       names(e.forwards, [](const Forward& f) { return forward_text(f); });
            },
            [](const E::NetworkingMode& e) { return "networking: " + e.mode; },
            [](const E::Usb& e) {
                if (!e.devices)
                    return std::string("usb: none");
                return "usb: " + names(*e.devices, [](const UsbDevice& d) {
                           return d.bus_id + (d.attached ? " (attached)" : "");
                       });
            },
            [](const E::Tasks& e) {
                return "tasks: " + names(e.tasks, [](const ScheduledTask& t) { return t.name; });
            },
            [](const E::Disks& e) {
                return "disks: " +
                       names(e.disks, [](const PhysicalDisk& d) { return d.device_id; });
            },
            [](const E::Mounted& e) { return "mounted: " + e.mount_point; },
            [](const E::Settings& e) {
                const auto& f = e.form;
                return fmt::format("settings: memory={} processors={} mode={} proxy={}:{} on={}",
                                   f.memory, f.processors, f.networking_mode, f.proxy.host,
                                   f.proxy.port, f.proxy.enabled);
            },
            [](const E::PasswordStored&) { return std::string("password stored"); },
        },
        event.value);
}

std::vector<std::string> event_texts(const gui::Events& events) {
    std::vector<std::string> out;
    for (const auto& event : events)
        out.push_back(event_text(event));
    return out;
}

} // namespace karv::test
