// Port forwards: publishing, removing and repairing them keeps the rules of the port proxy and
// the saved forwards of settings.json in step; each reply is the list of rules read afterwards.

#include "core/report.hpp"
#include "gui/worker/executor.hpp"

#include <fmt/format.h>

#include <string>

namespace karv::gui {

namespace {

// Forwards published by the program listen on every address, and settings.json keeps them by
// port alone.
constexpr std::string_view kAnyAddress = "0.0.0.0";

Result<Events> forwards_reply() {
    auto forwards = list_forwards();
    if (!forwards)
        return std::move(forwards).error();
    Events events;
    events.push_back(WorkerEvent{WorkerEvent::Forwards{std::move(*forwards)}});
    return events;
}

} // namespace

std::optional<Forward> find_forward(std::vector<Forward> forwards, std::string_view listen_address,
                                    std::uint16_t port) {
    for (auto& forward : forwards)
        if (forward.listen_port == port && forward.listen_address == listen_address)
            return std::move(forward);
    return std::nullopt;
}

// Under the lock of settings.json from the load to the save, as the command line changes it: a
// command-line `forward add` between the two would otherwise be lost.
Result<Settings> remember_saved_forward(std::string distro, const Forward& forward) {
    Settings saved;
    KARV_TRY(update_settings([&](Settings& settings) {
        settings.forwards[std::to_string(forward.listen_port)] =
            SavedForward{std::move(distro), forward.connect_port};
        saved = settings;
        return success();
    }));
    return saved;
}

Result<Settings> forget_saved_forward(std::uint16_t port) {
    Settings saved;
    KARV_TRY(update_settings([&](Settings& settings) {
        settings.forwards.erase(std::to_string(port));
        saved = settings;
        return success();
    }));
    return saved;
}

Result<Events> publish_port(const Job::PublishPort& job) {
    auto forward = forward_for_distribution(job.distro, job.port, std::nullopt);
    if (!forward)
        return std::move(forward).error();
    KARV_TRY(add_forward(*forward, true));
    auto saved = remember_saved_forward(job.distro, *forward);
    if (!saved)
        return std::move(saved).error();
    return forwards_reply();
}

Result<Events> remove_port_forward(const Job::RemoveForward& job) {
    auto forwards = list_forwards();
    if (!forwards)
        return std::move(forwards).error();
    // A rule the list no longer shows is still removed, so that its firewall rule goes too.
    Forward rule =
        find_forward(std::move(*forwards), job.listen_address, job.port)
            .value_or(Forward{job.listen_address, job.port, std::string(kAnyAddress), job.port});
    KARV_TRY(remove_forward(rule, true));
    // The saved forward of the port belongs to the rule on every address; removing a rule of
    // one address leaves it for the next repair.
    if (job.listen_address == kAnyAddress) {
        auto forgotten = forget_saved_forward(job.port);
        if (!forgotten)
            return std::move(forgotten).error();
    }
    return forwards_reply();
}

Result<Events> repair_forwards() {
    // A settings file that cannot be read is a failure, not a list with nothing to repair.
    auto read = read_settings();
    if (!read)
        return std::move(read).error();
    const Settings& settings = *read;
    // The keys come in text order ("10022" before "8080"); the file is not written, so a
    // skipped forward stays saved for the next repair.
    for (const auto& [port, saved] : settings.forwards) {
        auto forward =
            forward_for_distribution(saved.distro, port, std::to_string(saved.connect_port));
        if (!forward) {
            report_line(fmt::format("skipped {}: {}", port, forward.error().text()));
            continue;
        }
        KARV_TRY(add_forward(*forward, true));
    }
    return forwards_reply();
}

} // namespace karv::gui
