#include "gui/worker/job.hpp"

#include "core/text/unicode.hpp"

#include <fmt/format.h>

#include <string>
#include <type_traits>

namespace karv::gui {

namespace {

template <class... Fs> struct Arms : Fs... { using Fs::operator()...; };
template <class... Fs> Arms(Fs...) -> Arms<Fs...>;

// Windows keeps names in UTF-16 (where a lone surrogate may stand), other systems in bytes.
template <class Native> std::string lossy_text(const Native& native) {
    if constexpr (std::is_same_v<typename Native::value_type, wchar_t>)
        return unicode::utf8_from_utf16(std::u16string(native.begin(), native.end()), false);
    else
        return unicode::utf8_lossy(native);
}

} // namespace

std::string path_label(const std::filesystem::path& path) {
    return lossy_text(path.native());
}

std::string job_label(const Job& job) {
    using J = Job;
    return std::visit(
        Arms{
            [](const J::ListMachines&) -> std::string { return "Reading distributions"; },
            [](const J::ReadDetails& j) { return fmt::format("Reading {}", j.name); },
            [](const J::Create& j) { return fmt::format("Creating {}", j.name); },
            [](const J::Start& j) { return fmt::format("Starting {}", j.name); },
            [](const J::Stop& j) { return fmt::format("Stopping {}", j.name); },
            [](const J::Delete& j) { return fmt::format("Deleting {}", j.name); },
            [](const J::SetDefault& j) { return fmt::format("Making {} the default", j.name); },
            [](const J::Clone& j) { return fmt::format("Cloning {} to {}", j.source, j.target); },
            [](const J::Export& j) { return fmt::format("Exporting {}", j.name); },
            [](const J::Restore& j) { return fmt::format("Restoring {}", j.name); },
            [](const J::Compact& j) { return fmt::format("Compacting {}", j.name); },
            [](const J::Move& j) { return fmt::format("Moving {}", j.name); },
            [](const J::MakeSparse& j) { return fmt::format("Making {}'s disk sparse", j.name); },
            [](const J::ReadWslConf& j) { return fmt::format("Reading {}'s wsl.conf", j.name); },
            [](const J::WriteWslConf& j) { return fmt::format("Writing {}'s wsl.conf", j.name); },
            [](const J::Shutdown&) -> std::string { return "Shutting WSL down"; },
            [](const J::ListForwards&) -> std::string { return "Reading port forwards"; },
            [](const J::ReadNetworkingMode&) -> std::string { return "Reading .wslconfig"; },
            [](const J::PublishPort& j) { return fmt::format("Publishing port {}", j.port); },
            [](const J::RemoveForward& j) {
                return fmt::format("Removing the forward on {}", j.port);
            },
            [](const J::RepairForwards&) -> std::string { return "Repairing forwards"; },
            [](const J::ListUsb&) -> std::string { return "Reading USB devices"; },
            [](const J::AttachUsb& j) { return fmt::format("Attaching {}", j.bus_id); },
            [](const J::DetachUsb& j) { return fmt::format("Detaching {}", j.bus_id); },
            [](const J::ListTasks&) -> std::string { return "Reading scheduled tasks"; },
            [](const J::ScheduleTask& j) { return fmt::format("Scheduling {}", j.name); },
            [](const J::RunTask& j) { return fmt::format("Running {}", j.name); },
            [](const J::DeleteTask& j) { return fmt::format("Deleting {}", j.name); },
            [](const J::ListDisks&) -> std::string { return "Reading disks"; },
            [](const J::MountDisk& j) { return fmt::format("Mounting {}", j.device_id); },
            [](const J::MountImage& j) { return fmt::format("Mounting {}", path_label(j.path)); },
            [](const J::UnmountAll&) -> std::string { return "Unmounting"; },
            [](const J::ReadSettings&) -> std::string { return "Reading settings"; },
            [](const J::SaveSettings&) -> std::string { return "Saving settings"; },
        },
        job.value);
}

std::optional<Listing> job_listing(const Job& job) {
    return std::visit(
        [](const auto& j) -> std::optional<Listing> {
            using T = std::decay_t<decltype(j)>;
            if constexpr (std::is_same_v<T, Job::ListMachines>)
                return Listing::Machines;
            else if constexpr (std::is_same_v<T, Job::ListForwards>)
                return Listing::Forwards;
            else if constexpr (std::is_same_v<T, Job::ListUsb>)
                return Listing::Usb;
            else if constexpr (std::is_same_v<T, Job::ListTasks>)
                return Listing::Tasks;
            else if constexpr (std::is_same_v<T, Job::ListDisks>)
                return Listing::Disks;
            else
                return std::nullopt;
        },
        job.value);
}

bool job_is_quiet(const Job& job) {
    return std::visit(
        [](const auto& j) {
            using T = std::decay_t<decltype(j)>;
            return std::is_same_v<T, Job::ListMachines> || std::is_same_v<T, Job::ListForwards> ||
                   std::is_same_v<T, Job::ReadNetworkingMode> || std::is_same_v<T, Job::ListUsb> ||
                   std::is_same_v<T, Job::ListTasks> || std::is_same_v<T, Job::ListDisks> ||
                   std::is_same_v<T, Job::ReadSettings>;
        },
        job.value);
}

bool job_rereads_machines(const Job& job) {
    return std::visit(
        [](const auto& j) {
            using T = std::decay_t<decltype(j)>;
            return std::is_same_v<T, Job::Create> || std::is_same_v<T, Job::Start> ||
                   std::is_same_v<T, Job::Stop> || std::is_same_v<T, Job::Delete> ||
                   std::is_same_v<T, Job::SetDefault> || std::is_same_v<T, Job::Clone> ||
                   std::is_same_v<T, Job::Export> || std::is_same_v<T, Job::Restore> ||
                   std::is_same_v<T, Job::Compact> || std::is_same_v<T, Job::Move> ||
                   std::is_same_v<T, Job::MakeSparse> || std::is_same_v<T, Job::WriteWslConf> ||
                   std::is_same_v<T, Job::Shutdown>;
        },
        job.value);
}

} // namespace karv::gui
