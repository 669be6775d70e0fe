#pragma once
// The window's event loop on a manual clock: timers run when a test advances the clock past
// their time, posted tasks when it runs them, and redraw requests are counted. Path choosers
// answer when the test says so.

#include "gui/app/ui_host.hpp"
#include "gui/fake_path_picker.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

namespace karv::test {

class ManualUiHost : public gui::UiHost {
  public:
    using ms = std::chrono::milliseconds;

    void request_redraw() override { ++redraws; }
    void start_timer(ms delay, std::function<void()> task) override {
        timers.push_back({now + delay, std::move(task)});
    }
    void post(std::function<void()> task) override { posted.push_back(std::move(task)); }
    gui::PathPicker& path_picker() override { return picker; }

    // Moves the clock forward step by step, running each timer when its time comes (in the
    // order of their times, then of their starts); a timer started by one runs in the same
    // advance when its time is reached.
    void advance(ms by) {
        const ms end = now + by;
        for (;;) {
            std::size_t next = timers.size();
            for (std::size_t i = 0; i < timers.size(); ++i)
                if (timers[i].due <= end &&
                    (next == timers.size() || timers[i].due < timers[next].due))
                    next = i;
            if (next == timers.size())
                break;
            auto timer = std::move(timers[next]);
            timers.erase(timers.begin() + static_cast<std::ptrdiff_t>(next));
            now = timer.due;
            timer.task();
        }
        now = end;
    }

    void run_posted() {
        auto tasks = std::move(posted);
        posted.clear();
        for (auto& task : tasks)
            task();
    }

    struct Timer {
        ms due;
        std::function<void()> task;
    };
    ms now{0};
    std::vector<Timer> timers;
    std::vector<std::function<void()>> posted;
    int redraws = 0;
    FakePathPicker picker;
};

} // namespace karv::test
