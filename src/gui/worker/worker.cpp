#include "gui/worker/worker.hpp"

#include "gui/worker/detached_thread.hpp"
#include "gui/worker/executor.hpp"

#include <memory>

namespace karv::gui {

void worker_thread_main(Receiver<Job> jobs, Sender<WorkerEvent> events) {
    worker_loop(std::move(jobs), std::move(events), execute_job);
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
