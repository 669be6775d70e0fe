#pragma once
// A root view on a manual clock with channel ends of the test's own: the jobs it sends are read
// here, and events are put in as the worker would send them.

#include "gui/app/karv.hpp"
#include "gui/manual_ui_host.hpp"
#include "support/fake_host.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace karv::test {

class KarvFixture : public ::testing::Test {
  protected:
    FakeHost host; // settings.json lives in its data folder
    ManualUiHost ui;
    gui::Sender<gui::WorkerEvent> worker_events;
    gui::Receiver<gui::Job> worker_jobs;
    std::shared_ptr<gui::Karv> karv;

    void SetUp() override { open(); }

    // Builds the view as the window does, with the settings as they are on disk now.
    void open() {
        auto [job_sender, job_receiver] = gui::make_channel<gui::Job>();
        auto [event_sender, event_receiver] = gui::make_channel<gui::WorkerEvent>();
        worker_jobs = std::move(job_receiver);
        worker_events = std::move(event_sender);
        karv = gui::Karv::assemble(ui, load_settings(), std::move(job_sender),
                                   std::move(event_receiver));
    }

    // The labels of the jobs sent since the last call.
    std::vector<std::string> sent_jobs() {
        std::vector<std::string> labels;
        while (auto job = worker_jobs.try_receive())
            labels.push_back(gui::job_label(*job));
        return labels;
    }

    void send(gui::WorkerEvent::Value event) {
        worker_events.send(gui::WorkerEvent{std::move(event)});
    }
};

} // namespace karv::test
