// The Linux window's costs, under X (Xvfb with llvmpipe in CI): time from the program's start to
// its first frame on screen, the time of a frame (layout, painting and the GL draw of the sample
// window, from the redraw request to after the buffer swap), the main thread's CPU per frame and
// the CPU the idle window uses while a 60 ms pump timer wakes it without anything to draw.
// With --machines the window is the real one (its frame and Machines page) listing N machines;
// otherwise the sample window. Either way every other frame shows a dialog.
//   gui_frame_bench [--frames N] [--idle-seconds S] [--machines N]

#include "sample_view.hpp"

#include "gui/app/frame_actions.hpp"
#include "gui/app/karv.hpp"
#include "gui/app/ui_host.hpp"
#include "gui/toolkit/ui.hpp"

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace karv;
using namespace karv::gui;
using Clock = std::chrono::steady_clock;

namespace {

double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double thread_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The real view's host: redraws and tasks go to the window; nothing here picks paths.
class BenchHost : public UiHost, public PathPicker {
  public:
    explicit BenchHost(Window& window) : window_(window) {}
    void request_redraw() override { window_.request_redraw(); }
    void start_timer(std::chrono::milliseconds, std::function<void()>) override {}
    void post(std::function<void()> task) override { window_.post(std::move(task)); }
    PathPicker& path_picker() override { return *this; }
    void pick_open(const OpenPathRequest&, std::function<void(PathAnswer)> on_answer) override {
        on_answer(PickCancelled{});
    }
    void pick_save(const SavePathRequest&, std::function<void(PathAnswer)> on_answer) override {
        on_answer(PickCancelled{});
    }

  private:
    Window& window_;
};

} // namespace

int main(int argc, char** argv) {
    auto start = Clock::now();
    int frames = 300;
    int idle_seconds = 10;
    int machines = -1;
    for (int i = 1; i + 1 < argc; ++i) {
        if (!std::strcmp(argv[i], "--frames"))
            frames = std::stoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--idle-seconds"))
            idle_seconds = std::stoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--machines"))
            machines = std::stoi(argv[++i]);
    }

    sample::SampleState state;
    for (int i = 1; i <= 2000; ++i)
        state.log.push_back("line " + std::to_string(i) + ": wsl.exe --list --verbose");
    auto opened = open_window({"karv bench", {980, 660}, true});
    if (!opened) {
        std::fprintf(stderr, "error: %s\n", opened.error().text().c_str());
        return 1;
    }
    Window& window = **opened;
    std::printf("start to open window: %.1f ms\n", ms(Clock::now() - start));

    BenchHost host(window);
    std::shared_ptr<Karv> karv;
    if (machines >= 0) {
        auto [job_sender, job_receiver] = make_channel<Job>();
        auto [event_sender, event_receiver] = make_channel<WorkerEvent>();
        karv = std::make_shared<Karv>(host, Settings{}, std::move(job_sender),
                                      std::move(event_receiver));
        for (int i = 0; i < machines; ++i) {
            DistroDetails d;
            d.name = "machine-" + std::to_string(i);
            d.running = i % 2 == 0;
            d.managed = true;
            d.disk_size = 3'000'000'000ull + static_cast<std::uint64_t>(i) * 1'000'000;
            if (d.running)
                d.ipv4 = "172.20.1." + std::to_string(i % 250 + 2);
            karv->machine_list.push_back(d);
        }
        if (machines > 0)
            karv->selected_machine = karv->machine_list.front().name;
        karv->log = state.log;
    }

    std::function<void()> after_frame;
    Ui ui(window, [&] {
        if (after_frame)
            window.post(std::exchange(after_frame, nullptr));
        if (karv)
            return karv->render(karv, window.client_size().height);
        return sample::sample_view(state);
    });

    std::vector<double> frame_ms;
    std::vector<double> frame_ms_by_look[2]; // [0] without the dialog, [1] with it
    double frame_cpu_ms = 0;
    double cpu_requested = 0;
    Clock::time_point requested;
    double cpu_before = 0;
    Clock::time_point wall_before, idle_end;
    std::function<void()> pump;
    std::function<void()> next_frame = [&] {
        if (static_cast<int>(frame_ms.size()) >= frames) {
            // Idle: a 60 ms pump that finds nothing to apply and draws nothing.
            cpu_before = cpu_seconds();
            wall_before = Clock::now();
            idle_end = wall_before + std::chrono::seconds(idle_seconds);
            pump = [&] {
                if (Clock::now() >= idle_end) {
                    double cpu = cpu_seconds() - cpu_before;
                    double wall = std::chrono::duration<double>(Clock::now() - wall_before).count();
                    std::sort(frame_ms.begin(), frame_ms.end());
                    auto at = [&](double q) {
                        return frame_ms[std::min(frame_ms.size() - 1,
                                                 static_cast<std::size_t>(q * frame_ms.size()))];
                    };
                    std::printf(
                        "frame time over %zu frames: p50 %.2f ms, p95 %.2f ms, max %.2f ms\n",
                        frame_ms.size(), at(0.5), at(0.95), frame_ms.back());
                    for (int look = 0; look < 2; ++look) {
                        auto& times = frame_ms_by_look[look];
                        std::sort(times.begin(), times.end());
                        if (times.empty())
                            continue;
                        std::printf("  frames %s the dialog: p50 %.2f ms, p95 %.2f ms\n",
                                    look ? "with" : "without", times[times.size() / 2],
                                    times[std::min(times.size() - 1, times.size() * 95 / 100)]);
                    }
                    std::printf("main-thread CPU per frame: %.2f ms\n",
                                frame_cpu_ms / static_cast<double>(frame_ms.size()));
                    std::printf("idle CPU over %.1f s with the 60 ms pump: %.3f %% of a core\n",
                                wall, 100.0 * cpu / wall);
                    window.quit(0);
                    return;
                }
                window.start_timer(std::chrono::milliseconds(60), pump);
            };
            window.start_timer(std::chrono::milliseconds(60), pump);
            return;
        }
        // Each frame changes what is drawn: the dialog comes and goes, a log line is added.
        state.dialog = !state.dialog;
        state.log.push_back("line " + std::to_string(state.log.size() + 1));
        if (karv) {
            if (state.dialog)
                on_shutdown_click(karv);
            else
                karv->dialog.reset();
            karv->log.push_back(state.log.back());
        }
        requested = Clock::now();
        cpu_requested = thread_cpu_ms();
        after_frame = [&] {
            frame_ms.push_back(ms(Clock::now() - requested));
            frame_ms_by_look[state.dialog ? 1 : 0].push_back(frame_ms.back());
            frame_cpu_ms += thread_cpu_ms() - cpu_requested;
            next_frame();
        };
        ui.request_redraw();
    };
    after_frame = [&] {
        std::printf("start to first frame: %.1f ms\n", ms(Clock::now() - start));
        std::fflush(stdout);
        next_frame();
    };
    return window.run(ui);
}
