#pragma once
// The worker thread: takes jobs one at a time, in the order they were sent, runs each through
// the executor and sends back what happened as events.

#include "core/error.hpp"
#include "core/report.hpp"
#include "gui/worker/channel.hpp"
#include "gui/worker/job.hpp"
#include "gui/worker/worker_event.hpp"

#include <functional>

namespace karv::gui {

inline constexpr std::string_view kWorkerThreadName = "karv-worker";
inline constexpr std::size_t kWorkerStackSize = 2 * 1024 * 1024;

// Runs one job: its reply events, or the error of the step that failed.
using JobExecutor = std::function<Result<Events>(Job)>;

// The report sink of the worker's thread: every report line of an operation becomes a
// WorkerEvent::Log, partial unless its line end is "\n".
ReportSink worker_output_sink(Sender<WorkerEvent> events);

// Runs jobs until the job channel is closed and empty: for each, "{label} ...", its log lines,
// then its replies and "{label}: done", or one failure. A job that did what it was asked but
// for a part the user must hear of closes with a Progress of its own as its last reply, which
// takes the place of "{label}: done". Every send ignores a receiver that is gone. Installs
// worker_output_sink on the calling thread while it runs.
void worker_loop(Receiver<Job> jobs, Sender<WorkerEvent> events, const JobExecutor& execute);

// The body of the worker thread: the loop with the job executor.
void worker_thread_main(Receiver<Job> jobs, Sender<WorkerEvent> events);

// Starts the detached worker thread, named "karv-worker", with a 2 MiB stack; nothing waits for
// it. Fails only when the system refuses the thread.
Status start_worker(Receiver<Job> jobs, Sender<WorkerEvent> events);

} // namespace karv::gui
