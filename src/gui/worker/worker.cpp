#include "gui/worker/worker.hpp"

#include "gui/worker/detached_thread.hpp"
#include "gui/worker/executor.hpp"

#include <fmt/format.h>

#include <memory>

namespace karv::gui {

ReportSink worker_output_sink(Sender<WorkerEvent> events) {
    return [events = std::move(events)](std::string_view text, std::string_view end) {
        events.send(WorkerEvent{WorkerEvent::Log{std::string(text), end != "\n"}});
    };
}

void worker_loop(Receiver<Job> jobs, Sender<WorkerEvent> events) {
    auto previous = set_report_sink(worker_output_sink(events));
    previous.reset();
    while (auto job = jobs.receive()) {
        const std::string label = job_label(*job);
        const bool quiet = job_is_quiet(*job);
        events.send(WorkerEvent{WorkerEvent::Progress{fmt::format("{} ...", label)}});
        auto outcome = execute_job(std::move(*job));
        if (!outcome) {
            events.send(WorkerEvent{WorkerEvent::Failed{label, outcome.error().text(), quiet}});
            continue;
        }
        for (auto& event : *outcome)
            events.send(std::move(event));
        events.send(WorkerEvent{WorkerEvent::Progress{fmt::format("{}: done", label)}});
    }
    // The sink holds a sending end of the event channel; it goes with the loop.
    set_report_sink(std::nullopt);
}

void worker_thread_main(Receiver<Job> jobs, Sender<WorkerEvent> events) {
    worker_loop(std::move(jobs), std::move(events));
}

Status start_worker(Receiver<Job> jobs, Sender<WorkerEvent> events) {
    // std::function needs a copyable callable; the channel ends travel in a shared box.
    struct Ends {
        Receiver<Job> jobs;
        Sender<WorkerEvent> events;
    };
    auto ends = std::make_shared<Ends>(Ends{std::move(jobs), std::move(events)});
    return start_detached_thread(kWorkerThreadName, kWorkerStackSize, [ends] {
        worker_thread_main(std::move(ends->jobs), std::move(ends->events));
    });
}

} // namespace karv::gui
