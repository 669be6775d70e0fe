#include "core/backup/backup.hpp"
#include "core/compact/compact.hpp"
#include "core/config/wslconfig.hpp"
#include "core/disks/disks.hpp"
#include "core/lifecycle/lifecycle.hpp"
#include "core/manage/manage.hpp"
#include "core/move/move.hpp"
#include "core/scheduler/tasks.hpp"
#include "core/usb/usb.hpp"
#include "gui/worker/executor.hpp"

#include <type_traits>

namespace karv::gui {

namespace {

template <class... Fs> struct Arms : Fs... { using Fs::operator()...; };
template <class... Fs> Arms(Fs...) -> Arms<Fs...>;

Result<Events> no_reply(const Status& status) {
    if (!status)
        return status.error();
    return Events{};
}

template <class Reply, class T> Result<Events> reply(Result<T> result) {
    if (!result)
        return std::move(result).error();
    Events events;
    events.push_back(WorkerEvent{Reply{std::move(*result)}});
    return events;
}

Result<Events> list_machines() {
    // A wsl.exe that cannot run is a failure, never an empty list: the window keeps the list
    // it shows instead of claiming that nothing is registered.
    auto rows = list_distributions();
    if (!rows)
        return std::move(rows).error();
    return reply<WorkerEvent::Machines>(details_for_rows(std::move(*rows)));
}

Result<Events> list_usb() {
    if (!usbipd_installed())
        return Events{WorkerEvent{WorkerEvent::Usb{std::nullopt}}};
    return reply<WorkerEvent::Usb>(usb_list());
}

// A change that the device or task list shows; the list read afterwards is the reply.
Result<Events> then_list_usb(const Status& change) {
    if (!change)
        return change.error();
    return reply<WorkerEvent::Usb>(usb_list());
}

Result<Events> then_list_tasks(const Status& change) {
    if (!change)
        return change.error();
    return reply<WorkerEvent::Tasks>(list_tasks());
}

Status schedule_task(const Job::ScheduleTask& job) {
    auto created = create_task(job.name, job.distro, job.command, "DAILY", job.start_time,
                               std::nullopt, std::nullopt);
    if (!created)
        return std::move(created).error();
    return success();
}

Result<Events> mount(std::string_view target, MountOptions options) {
    return reply<WorkerEvent::Mounted>(mount_disk(target, options));
}

} // namespace

Result<Events> execute_job(Job job) {
    using J = Job;
    return std::visit(
        Arms{
            [](J::ListMachines&) { return list_machines(); },
            [](J::ReadDetails& j) {
                return reply<WorkerEvent::Details>(distribution_details(j.name, true));
            },
            [](J::Create& j) { return no_reply(create_distribution(j.name)); },
            [](J::Start& j) { return no_reply(start_distribution(j.name)); },
            [](J::Stop& j) { return no_reply(terminate_distribution(j.name)); },
            [](J::Delete& j) { return no_reply(delete_distribution(j.name)); },
            [](J::SetDefault& j) { return no_reply(set_default_distribution(j.name)); },
            [](J::Clone& j) { return no_reply(clone_distribution(j.source, j.target)); },
            [](J::Export& j) { return no_reply(export_distribution(j.name, j.path, false)); },
            [](J::Restore& j) { return no_reply(import_distribution(j.name, j.file)); },
            [](J::Compact& j) { return no_reply(compact_distribution(j.name)); },
            [](J::Move& j) { return no_reply(move_distribution(j.name, j.folder)); },
            [](J::MakeSparse& j) { return no_reply(set_sparse(j.name, j.enable)); },
            [](J::ReadWslConf& j) { return read_wsl_conf_text(j.name); },
            [](J::WriteWslConf& j) { return write_wsl_conf_text(j.name, j.text); },
            [](J::Shutdown&) { return no_reply(shutdown_wsl()); },
            [](J::ListForwards&) { return reply<WorkerEvent::Forwards>(list_forwards()); },
            [](J::ReadNetworkingMode&) {
                return reply<WorkerEvent::NetworkingMode>(Result(wslconfig_networking_mode()));
            },
            [](J::PublishPort& j) { return publish_port(j); },
            [](J::RemoveForward& j) { return remove_port_forward(j); },
            [](J::RepairForwards&) { return repair_forwards(); },
            [](J::ListUsb&) { return list_usb(); },
            [](J::AttachUsb& j) {
                return then_list_usb(usb_attach(j.bus_id, std::optional<std::string>(j.distro)));
            },
            [](J::DetachUsb& j) { return then_list_usb(usb_detach(j.bus_id)); },
            [](J::ListTasks&) { return reply<WorkerEvent::Tasks>(list_tasks()); },
            [](J::ScheduleTask& j) { return then_list_tasks(schedule_task(j)); },
            [](J::RunTask& j) { return no_reply(run_task(j.name)); },
            [](J::DeleteTask& j) { return then_list_tasks(delete_task(j.name)); },
            [](J::ListDisks&) { return reply<WorkerEvent::Disks>(list_physical_disks(false)); },
            [](J::MountDisk& j) {
                return mount(j.device_id, MountOptions{.partition = j.partition});
            },
            [](J::MountImage& j) { return mount(path_label(j.path), MountOptions{.vhd = true}); },
            [](J::UnmountAll&) { return no_reply(unmount_disk(std::nullopt)); },
            [](J::ReadSettings&) { return read_settings_form(); },
            [](J::SaveSettings& j) { return save_settings_form(j.form); },
        },
        job.value);
}

} // namespace karv::gui
