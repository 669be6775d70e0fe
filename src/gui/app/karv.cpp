#include "gui/app/karv.hpp"

#include "gui/app/event_pump.hpp"
#include "gui/worker/worker.hpp"

#include <fmt/format.h>

namespace karv::gui {

namespace {

// What selecting a page reads, in order; every page but Machines also re-reads the machines.
std::vector<Job> page_load_jobs(Page page) {
    std::vector<Job> load;
    switch (page) {
    case Page::Machines:
        break;
    case Page::Network:
        load = {Job{Job::ListForwards{}}, Job{Job::ReadNetworkingMode{}}};
        break;
    case Page::Usb:
        load = {Job{Job::ListUsb{}}};
        break;
    case Page::Tasks:
        load = {Job{Job::ListTasks{}}};
        break;
    case Page::Disks:
        load = {Job{Job::ListDisks{}}};
        break;
    case Page::Settings:
        load = {Job{Job::ReadSettings{}}};
        break;
    }
    load.push_back(Job{Job::ListMachines{}});
    return load;
}

} // namespace

Result<std::shared_ptr<Karv>> Karv::create(UiHost& host) {
    Settings loaded = load_settings();
    auto [job_sender, job_receiver] = make_channel<Job>();
    auto [event_sender, event_receiver] = make_channel<WorkerEvent>();
    // The worker holds the only sending end of the event channel from here on.
    auto started = start_worker(std::move(job_receiver), std::move(event_sender));
    if (!started)
        return error_message(
            fmt::format("the worker thread could not be started — {}", started.error().text()));
    return assemble(host, loaded, std::move(job_sender), std::move(event_receiver));
}

std::shared_ptr<Karv> Karv::assemble(UiHost& host, const Settings& loaded, Sender<Job> jobs,
                                     Receiver<WorkerEvent> events) {
    auto karv = std::make_shared<Karv>(host, loaded, std::move(jobs), std::move(events));
    pump_worker_events(karv, host);
    karv->jobs.send(Job{Job::ListMachines{}});
    return karv;
}

Karv::Karv(UiHost& host, const Settings& loaded, Sender<Job> job_sender,
           Receiver<WorkerEvent> event_receiver)
    : jobs(std::move(job_sender)), events(std::move(event_receiver)), host_(&host) {
    settings_form.proxy = loaded.proxy;
    font_scale = loaded.font_scale;
    proxy_enabled = loaded.proxy.enabled;
}

void Karv::select_page(Page selected) {
    page = selected;
    for (auto& job : page_load_jobs(selected))
        jobs.send(std::move(job));
    host_->request_redraw();
}

void Karv::dispatch_job(Job job) {
    const bool reread = job_rereads_machines(job);
    jobs.send(std::move(job));
    if (reread)
        jobs.send(Job{Job::ListMachines{}});
}

void Karv::open_modal(std::string text, ModalState state) {
    modal_input.set_text(std::move(text));
    dialog = std::move(state);
    host_->request_redraw();
}

ListRead& Karv::list_read(Listing listing) {
    switch (listing) {
    case Listing::Machines:
        return machines_read;
    case Listing::Forwards:
        return forwards_read;
    case Listing::Usb:
        return usb_read;
    case Listing::Tasks:
        return tasks_read;
    case Listing::Disks:
        break;
    }
    return disks_read;
}

std::optional<std::string> target_machine(const Karv& karv) {
    if (karv.selected_machine)
        return karv.selected_machine;
    if (karv.machine_list.size() == 1)
        return karv.machine_list.front().name;
    return std::nullopt;
}

} // namespace karv::gui
