// Times how long karv takes to start and end against a hello world built with the same flags,
// as a user's shell starts them: each program shares this program's console (no creation flag,
// so no console host of its own) with its standard streams on the null device. Measured:
// "karv --version" (nothing but start-up) against hello, and "karv list" against hello plus the
// simulated wsl.exe alone answering the same question. The programs run in interleaved rounds,
// in a new order each round, and the figures are medians, so a change of the machine's load
// falls on all of them alike. A program, not a test: run it by hand from a console, on Windows
// or through bench/startup_wine.sh.
//
//   startup <karv> <startup_hello> <fakebin folder> [rounds] [second karv to compare]

#include "core/platform/environment.hpp"
#include "core/platform/process.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

struct Timed {
    std::string name;
    std::vector<std::string> argv;
    std::vector<double> ms;
};

double run_once(const std::vector<std::string>& argv) {
    karv::platform::LaunchRequest request;
    request.argv = argv;
    request.stdio = karv::platform::StdioMode::Null;
    request.hidden = false; // on this console, as a shell starts a program
    auto start = Clock::now();
    auto launched = karv::platform::launch(request);
    if (!launched.child) {
        std::fprintf(stderr, "%s: %s\n", argv.front().c_str(), launched.failure.text.c_str());
        std::exit(1);
    }
    auto code = launched.child->wait();
    std::chrono::duration<double, std::milli> took = Clock::now() - start;
    if (!code || *code != 0) {
        std::fprintf(stderr, "%s failed\n", argv.front().c_str());
        std::exit(1);
    }
    return took.count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void write_distributions(const fs::path& state) {
    std::FILE* f = std::fopen((state / "distros.json").string().c_str(), "wb");
    if (f == nullptr)
        return;
    std::fputs("[{\"name\":\"dev\",\"state\":\"Running\",\"is_default\":true},"
               "{\"name\":\"test\"},{\"name\":\"build\",\"version\":1}]",
               f);
    std::fclose(f);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s KARV HELLO FAKEBIN [ROUNDS] [SECOND_KARV]\n", argv[0]);
        return 2;
    }
    const std::string karv = fs::absolute(argv[1]).string();
    const std::string hello = fs::absolute(argv[2]).string();
    const fs::path fakebin = fs::absolute(argv[3]);
    const int rounds = argc > 4 ? std::stoi(argv[4]) : 20;
    const std::string second = argc > 5 ? fs::absolute(argv[5]).string() : std::string();

    auto state = fs::temp_directory_path() / "karv-bench-startup";
    fs::create_directories(state);
    karv::platform::set_env("KARV_FAKE_STATE", state.string());
    write_distributions(state);
#ifdef _WIN32
    const char sep = ';';
#else
    const char sep = ':';
#endif
    auto path = karv::platform::get_env("PATH").value_or("");
    karv::platform::set_env("PATH", fakebin.string() + sep + path);

    std::vector<Timed> programs = {
        {"hello", {hello}, {}},
        {"version", {karv, "--version"}, {}},
        {"wsl", {(fakebin / "wsl.exe").string(), "--list", "--verbose"}, {}},
        {"list", {karv, "list"}, {}},
    };
    if (!second.empty()) {
        programs.push_back({"version2", {second, "--version"}, {}});
        programs.push_back({"list2", {second, "list"}, {}});
    }
    // One untimed round first: the first start of each program reads it from disk.
    for (const auto& program : programs)
        run_once(program.argv);
    for (int round = 0; round < rounds; ++round)
        for (std::size_t i = 0; i < programs.size(); ++i) {
            auto& program = programs[(i + static_cast<std::size_t>(round)) % programs.size()];
            program.ms.push_back(run_once(program.argv));
        }

    std::map<std::string, double> m;
    for (const auto& program : programs)
        m[program.name] = median(program.ms);
    std::printf("rounds: %d, each program on this console\n", rounds);
    std::printf("median hello:                     %8.1f ms\n", m["hello"]);
    std::printf("median karv --version:            %8.1f ms\n", m["version"]);
    std::printf("median wsl.exe --list --verbose:  %8.1f ms\n", m["wsl"]);
    std::printf("median karv list:                 %8.1f ms\n", m["list"]);
    std::printf("karv --version / hello:           %8.2f\n", m["version"] / m["hello"]);
    // karv list starts karv and then wsl.exe: its baseline is a hello plus wsl.exe alone.
    std::printf("karv list / (hello + wsl.exe):    %8.2f\n", m["list"] / (m["hello"] + m["wsl"]));
    if (!second.empty()) {
        std::printf("compared: median karv --version:  %8.1f ms\n", m["version2"]);
        std::printf("compared: median karv list:       %8.1f ms\n", m["list2"]);
        std::printf("compared: --version / hello:      %8.2f\n", m["version2"] / m["hello"]);
        std::printf("compared: list / (hello + wsl):   %8.2f\n",
                    m["list2"] / (m["hello"] + m["wsl"]));
    }
    fs::remove_all(state);
    return 0;
}
