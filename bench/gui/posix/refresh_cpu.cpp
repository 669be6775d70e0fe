// The CPU one refresh of the machine list (the worker's Job::ListMachines) costs inside the
// program, against the simulated Windows host, for a few machines and for many: the work per
// machine must not grow with the number of machines. The simulated wsl.exe runs as separate
// processes, whose CPU is not counted; only this process's threads are.
// A program, not a test: run it by hand.
//
//   refresh_cpu <fakebin folder> [runs] [machine counts...]     (default: 5 runs, 8 and 200)

#include "../fake_machines.hpp"
#include "gui/worker/executor.hpp"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double cpu_ms() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

struct Figures {
    double cpu_ms = 0;
    double wall_ms = 0;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The medians of `runs` refreshes; checks every refresh saw `count` running machines.
Figures refresh(int count, int runs) {
    std::vector<double> cpu, wall;
    for (int r = 0; r < runs; ++r) {
        auto cpu_start = cpu_ms();
        auto start = Clock::now();
        auto events = karv::gui::execute_job(karv::gui::Job{karv::gui::Job::ListMachines{}});
        wall.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        cpu.push_back(cpu_ms() - cpu_start);
        if (!events.ok() || events->size() != 1)
            bench::fail("the refresh failed");
        auto* machines = std::get_if<karv::gui::WorkerEvent::Machines>(&events->front().value);
        if (!machines || static_cast<int>(machines->machines.size()) != count)
            bench::fail("the refresh did not list every machine");
        for (const auto& m : machines->machines)
            if (!m.running || !m.usage)
                bench::fail("the refresh lost a machine's details");
    }
    return {median(cpu), median(wall)};
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FAKEBIN [RUNS] [MACHINES...]\n", argv[0]);
        return 2;
    }
    const auto fakebin = std::filesystem::absolute(karv::path_from_utf8(argv[1]));
    const int runs = argc > 2 ? std::stoi(argv[2]) : 5;
    std::vector<int> counts;
    for (int i = 3; i < argc; ++i)
        counts.push_back(std::stoi(argv[i]));
    if (counts.empty())
        counts = {8, 200};
    bench::use_fakebin(fakebin);
    const auto root = std::filesystem::temp_directory_path() / "karv-bench-refresh-cpu";

    std::printf("runs (median taken): %d; simulated wsl.exe answers at once\n", runs);
    std::printf("%9s %16s %18s %16s\n", "machines", "refresh CPU ms", "CPU ms / machine",
                "refresh wall ms");
    std::vector<Figures> figures;
    for (int count : counts) {
        bench::make_host(root, fakebin, count, 0);
        figures.push_back(refresh(count, runs));
        std::printf("%9d %16.1f %18.2f %16.1f\n", count, figures.back().cpu_ms,
                    figures.back().cpu_ms / count, figures.back().wall_ms);
    }
    std::filesystem::remove_all(root);
    if (counts.size() >= 2) {
        const double ratio = figures.back().cpu_ms / figures.front().cpu_ms;
        const double machines = static_cast<double>(counts.back()) / counts.front();
        std::printf("CPU %d / %d machines: %.2f (machines %.1f×; per machine %.2f)\n",
                    counts.back(), counts.front(), ratio, machines, ratio / machines);
    }
    return 0;
}
