// Times one refresh of the machine list (the worker's Job::ListMachines) against the simulated
// Windows host, whose wsl.exe takes a fixed time per call: with one running machine, and with
// eight. A refresh reads its machines side by side, so eight should cost about what one does.
// A program, not a test: run it by hand.
//
//   machine_refresh <fakebin folder> [runs] [milliseconds per wsl.exe call]

#include "core/info/details.hpp"
#include "core/lifecycle/file_io.hpp"
#include "core/platform/environment.hpp"
#include "core/process/runner.hpp"
#include "gui/worker/executor.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

#ifdef _WIN32
constexpr char kPathSep = ';';
#else
constexpr char kPathSep = ':';
#endif

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "machine_refresh: %s\n", what.c_str());
    std::exit(1);
}

void write_file(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string read_file(const fs::path& path) {
    std::stringstream buffer;
    buffer << std::ifstream(path, std::ios::binary).rdbuf();
    return buffer.str();
}

// A fresh simulated host under `root` with `count` machines, every one registered by the
// program and running; every wsl.exe call then takes `delay_ms`.
void make_host(const fs::path& root, const fs::path& fakebin, int count, int delay_ms) {
    fs::remove_all(root);
    const fs::path state = root / "state";
    for (const char* dir : {"state", "profile", "appdata", "tmp", "host"})
        fs::create_directories(root / dir);
    using karv::platform::set_env;
    set_env("KARV_FAKE_STATE", karv::path_text(state));
    set_env("USERPROFILE", karv::path_text(root / "profile"));
    set_env("APPDATA", karv::path_text(root / "appdata"));
    for (const char* name : {"TMP", "TEMP", "TMPDIR"})
        set_env(name, karv::path_text(root / "tmp"));
    set_env("XDG_STATE_HOME", karv::path_text(root / "host"));
    karv::platform::unset_env("WSL_UTF8");

    const fs::path tar = root / "rootfs.tar";
    write_file(tar, "tar");
    for (int i = 1; i <= count; ++i) {
        const std::string name = "machine-" + std::to_string(i);
        auto run = karv::run_captured({karv::path_text(fakebin / "wsl.exe"), "--import", name,
                                       karv::path_text(root / "appdata" / "karv" / name),
                                       karv::path_text(tar), "--version", "2"});
        if (!run.ok() || run->exit_code != 0)
            fail("cannot register " + name);
    }
    auto distros = nlohmann::json::parse(read_file(state / "distros.json"));
    int n = 0;
    for (auto& d : distros) {
        d["state"] = "Running";
        d["ipv4"] = "172.20.1." + std::to_string(++n);
    }
    write_file(state / "distros.json", distros.dump());
    write_file(state / "switches" / "wsl-delay-ms", std::to_string(delay_ms));
}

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
            if (m.name != "machine-" + std::to_string(i + 1) || !m.running || !m.usage)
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
    const std::string path = karv::platform::get_env("PATH").value_or("");
    karv::platform::set_env("PATH", karv::path_text(fakebin) + kPathSep + path);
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
