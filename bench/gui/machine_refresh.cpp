// Times one refresh of the machine list (the worker's Job::ListMachines) against the simulated
// Windows host, whose wsl.exe takes a fixed time per call: with one running machine, and with
// eight. A refresh reads its machines side by side, so eight should cost about what one does.
// A program, not a test: run it by hand.
//
//   machine_refresh <fakebin folder> [runs] [milliseconds per wsl.exe call]

#include "core/info/details.hpp"
#include "fake_machines.hpp"
#include "gui/worker/executor.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;
using bench::fail;
using bench::make_host;

// The median of `runs` refreshes, in milliseconds; checks every refresh saw `count` running
// machines in list order.
double refresh_ms(int count, int runs) {
    std::vector<double> times;
    for (int r = 0; r < runs; ++r) {
        auto start = Clock::now();
        auto events = karv::gui::execute_job(karv::gui::Job{karv::gui::Job::ListMachines{}});
        std::chrono::duration<double, std::milli> took = Clock::now() - start;
        if (!events.ok() || events->size() != 1)
            fail("the refresh failed");
        auto* machines = std::get_if<karv::gui::WorkerEvent::Machines>(&events->front().value);
        if (!machines || static_cast<int>(machines->machines.size()) != count)
            fail("the refresh did not list every machine");
        for (int i = 0; i < count; ++i) {
            const auto& m = machines->machines[static_cast<std::size_t>(i)];
            if (m.name != bench::machine_name(i + 1) || !m.running || !m.usage)
                fail("the refresh lost the list order or a machine's details");
        }
        times.push_back(took.count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The same reads one machine after another, as a refresh did before it read them side by side.
double one_by_one_ms(int runs) {
    std::vector<double> times;
    for (int r = 0; r < runs; ++r) {
        auto start = Clock::now();
        auto rows = karv::list_distributions();
        if (!rows.ok())
            fail("the list failed");
        for (const auto& row : *rows)
            (void)karv::distribution_details(row.name, true);
        std::chrono::duration<double, std::milli> took = Clock::now() - start;
        times.push_back(took.count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FAKEBIN [RUNS] [MS PER WSL CALL]\n", argv[0]);
        return 2;
    }
    const fs::path fakebin = fs::absolute(karv::path_from_utf8(argv[1]));
    const int runs = argc > 2 ? std::stoi(argv[2]) : 5;
    const int delay = argc > 3 ? std::stoi(argv[3]) : 50;
    bench::use_fakebin(fakebin);
    const fs::path root = fs::temp_directory_path() / "karv-bench-machine-refresh";

    make_host(root, fakebin, 1, delay);
    const double one = refresh_ms(1, runs);
    make_host(root, fakebin, 8, delay);
    const double eight = refresh_ms(8, runs);
    const double eight_in_turn = one_by_one_ms(runs);
    fs::remove_all(root);

    std::printf("wsl.exe per call:               %d ms\n", delay);
    std::printf("runs (median taken):            %d\n", runs);
    std::printf("refresh, 1 running machine:     %.0f ms\n", one);
    std::printf("refresh, 8 running machines:    %.0f ms\n", eight);
    std::printf("8 machines read one by one:     %.0f ms\n", eight_in_turn);
    std::printf("ratio 8 / 1:                    %.2f (at most 2 wanted)\n", eight / one);
    return eight <= 2 * one ? 0 : 1;
}
