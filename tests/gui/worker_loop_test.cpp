// The worker's loop with a job executor of the test's own: the events of a job, failures, the
// order of jobs and the end of the loop, and the system thread the worker runs on.

#include "gui/worker/detached_thread.hpp"
#include "gui/worker/worker.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace karv::gui {
namespace {

using Texts = std::vector<std::string>;

// The events these tests see, one line each.
std::string event_text(const WorkerEvent& event) {
    if (auto* e = std::get_if<WorkerEvent::Progress>(&event.value))
        return "progress: " + e->text;
    if (auto* e = std::get_if<WorkerEvent::Log>(&event.value))
        return (e->partial ? "partial: " : "log: ") + e->text;
    if (auto* e = std::get_if<WorkerEvent::Failed>(&event.value))
        return "failed: " + e->label + " | " + e->message + (e->quiet ? " (quiet)" : "");
    if (auto* e = std::get_if<WorkerEvent::Mounted>(&event.value))
        return "mounted: " + e->mount_point;
    return "other";
}

// Reports what a stepped operation reports, then answers by the job's name: "bad" fails after
// its first line, anything else replies with one mount point named after it.
Result<Events> scripted_executor(Job job) {
    std::string name = std::visit(
        [](const auto& j) -> std::string {
            if constexpr (requires { j.name; })
                return j.name;
            else
                return "-";
        },
        job.value);
    report(name + ": starting ...", "");
    if (name == "bad") {
        report_line(" failed.");
        return error_message("bad: failed to start");
    }
    report_line(" done.");
    Events reply;
    reply.push_back(WorkerEvent{WorkerEvent::Mounted{"/mnt/wsl/" + name}});
    return reply;
}

// Runs the loop on a thread of its own over the jobs, with the job channel closed behind them,
// and gives every event it sent.
Texts run_jobs(std::vector<Job> jobs) {
    auto [job_sender, job_receiver] = make_channel<Job>();
    auto [event_sender, event_receiver] = make_channel<WorkerEvent>();
    for (auto& job : jobs)
        job_sender.send(std::move(job));
    job_sender.release();
    std::thread worker(
        [jobs = std::move(job_receiver), events = std::move(event_sender)]() mutable {
            worker_loop(std::move(jobs), std::move(events), scripted_executor);
        });
    Texts texts;
    // The loop and its report sink hold the only senders: the channel closes when it ends.
    while (auto event = event_receiver.receive())
        texts.push_back(event_text(*event));
    worker.join();
    return texts;
}

TEST(WorkerLoop, JobsRunInOrderEachWithItsProgressLogRepliesAndDone) {
    EXPECT_EQ(run_jobs({Job{Job::Start{"dev"}}, Job{Job::Stop{"web"}}}),
              (Texts{"progress: Starting dev ...", "partial: dev: starting ...", "log:  done.",
                     "mounted: /mnt/wsl/dev", "progress: Starting dev: done",
                     "progress: Stopping web ...", "partial: web: starting ...", "log:  done.",
                     "mounted: /mnt/wsl/web", "progress: Stopping web: done"}));
}

TEST(WorkerLoop, AFailureIsOneEventWithoutRepliesAndTheNextJobsStillRun) {
    EXPECT_EQ(run_jobs({Job{Job::Start{"bad"}}, Job{Job::ListUsb{}}, Job{Job::Delete{"bad"}}}),
              (Texts{"progress: Starting bad ...", "partial: bad: starting ...", "log:  failed.",
                     "failed: Starting bad | bad: failed to start",
                     "progress: Reading USB devices ...", "partial: -: starting ...", "log:  done.",
                     "mounted: /mnt/wsl/-", "progress: Reading USB devices: done",
                     "progress: Deleting bad ...", "partial: bad: starting ...", "log:  failed.",
                     "failed: Deleting bad | bad: failed to start"}));
}

TEST(WorkerLoop, TheQuietMarkOfAFailureIsTheJobKinds) {
    auto failing = [](Job) -> Result<Events> { return error_message("no"); };
    for (auto [job, quiet] :
         std::vector<std::pair<Job, bool>>{{Job{Job::ListUsb{}}, true},
                                           {Job{Job::ListMachines{}}, true},
                                           {Job{Job::ReadSettings{}}, true},
                                           {Job{Job::AttachUsb{"1-4", "dev"}}, false},
                                           {Job{Job::DetachUsb{"1-4"}}, false},
                                           {Job{Job::SaveSettings{}}, false}}) {
        auto [job_sender, job_receiver] = make_channel<Job>();
        auto [event_sender, event_receiver] = make_channel<WorkerEvent>();
        job_sender.send(job);
        job_sender.release();
        worker_loop(std::move(job_receiver), std::move(event_sender), failing);
        event_receiver.receive();
        auto failed = event_receiver.receive();
        ASSERT_TRUE(failed);
        auto* f = std::get_if<WorkerEvent::Failed>(&failed->value);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->quiet, quiet) << job_label(job);
        EXPECT_EQ(f->message, "no");
    }
}

// With the window gone the loop still runs what is queued, its events going nowhere, and ends
// when the job channel closes.
TEST(WorkerLoop, RunsOnAfterTheReceiverIsGoneAndEndsWhenTheJobChannelCloses) {
    auto [job_sender, job_receiver] = make_channel<Job>();
    auto [event_sender, event_receiver] = make_channel<WorkerEvent>();
    event_receiver.release();
    std::vector<std::string> ran;
    std::thread worker(
        [&, jobs = std::move(job_receiver), events = std::move(event_sender)]() mutable {
            worker_loop(std::move(jobs), std::move(events), [&](Job job) {
                ran.push_back(job_label(job));
                return scripted_executor(std::move(job));
            });
        });
    job_sender.send(Job{Job::Start{"a"}});
    job_sender.send(Job{Job::Start{"b"}});
    job_sender.release();
    worker.join();
    EXPECT_EQ(ran, (std::vector<std::string>{"Starting a", "Starting b"}));
}

// The loop's sink is the thread's only while the loop runs.
TEST(WorkerLoop, TheReportSinkGoesWithTheLoop) {
    auto [job_sender, job_receiver] = make_channel<Job>();
    auto [event_sender, event_receiver] = make_channel<WorkerEvent>();
    job_sender.release();
    std::string after;
    set_report_sink([&](std::string_view text, std::string_view) { after += text; });
    worker_loop(std::move(job_receiver), std::move(event_sender), scripted_executor);
    report_line("after the loop");
    set_report_sink(std::nullopt);
    EXPECT_EQ(after, "") << "the loop replaces the sink of its thread";
    EXPECT_EQ(event_receiver.try_receive(), std::nullopt);
    EXPECT_EQ(event_receiver.receive(), std::nullopt) << "every sender is gone";
}

// Uses more stack than the systems' default for new threads on Windows (1 MiB).
[[gnu::noinline]] int use_stack(std::size_t bytes) {
    volatile char* buffer = static_cast<volatile char*>(__builtin_alloca(bytes));
    for (std::size_t i = 0; i < bytes; i += 4096)
        buffer[i] = 1;
    return buffer[bytes - 4096];
}

#if defined(__SANITIZE_THREAD__)
// ThreadSanitizer's own per-thread state takes a large part of every thread's stack block.
constexpr std::size_t kStackProbe = 256 * 1024;
#else
constexpr std::size_t kStackProbe = 1536 * 1024;
#endif

TEST(DetachedThread, RunsTheBodyOnANamedThreadWithTheStackAskedFor) {
    auto name = std::make_shared<std::promise<std::string>>();
    auto future = name->get_future();
    auto started = start_detached_thread(kWorkerThreadName, kWorkerStackSize, [name] {
        use_stack(kStackProbe);
        name->set_value(current_thread_name());
    });
    ASSERT_TRUE(started.ok()) << started.error().text();
    ASSERT_EQ(future.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(future.get(), "karv-worker");
    EXPECT_NE(current_thread_name(), "karv-worker");
}

} // namespace
} // namespace karv::gui
