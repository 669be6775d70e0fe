#include "gui/worker/worker.hpp"

#include <fmt/format.h>
#include <variant>

namespace karv::gui {

ReportSink worker_output_sink(Sender<WorkerEvent> events) {
    return [events = std::move(events)](std::string_view text, std::string_view end) {
        events.send(WorkerEvent{WorkerEvent::Log{std::string(text), end != "\n"}});
    };
}

void worker_loop(Receiver<Job> jobs, Sender<WorkerEvent> events, const JobExecutor& execute) {
    auto previous = set_report_sink(worker_output_sink(events));
    previous.reset();
    while (auto job = jobs.receive()) {
        const std::string label = job_label(*job);
        const bool quiet = job_is_quiet(*job);
        const auto listing = job_listing(*job);
        events.send(WorkerEvent{WorkerEvent::Progress{fmt::format("{} ...", label)}});
        auto outcome = execute(std::move(*job));
        if (!outcome) {
            events.send(
                WorkerEvent{WorkerEvent::Failed{label, outcome.error().text(), quiet, listing}});
            continue;
        }
        const bool closes_itself =
            !outcome->empty() &&
            std::holds_alternative<WorkerEvent::Progress>(outcome->back().value);
        for (auto& event : *outcome)
            events.send(std::move(event));
        if (!closes_itself)
            events.send(WorkerEvent{WorkerEvent::Progress{fmt::format("{}: done", label)}});
    }
    // The sink holds a sending end of the event channel; it goes with the loop.
    set_report_sink(std::nullopt);
}

} // namespace karv::gui
