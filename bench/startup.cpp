// Times how long karv takes to start and end against a hello world built with the same flags:
// "karv --version" (nothing but start-up), and "karv list" against the simulated wsl.exe alone
// answering the same question. A program, not a test: run it by hand, on Windows or through
// bench/startup_wine.sh.
//
//   startup <path to karv> <path to startup_hello> <fakebin folder> [runs]

#include "core/platform/environment.hpp"
#include "core/process/runner.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double mean_ms(const karv::Args& args, int runs) {
    auto start = Clock::now();
    for (int i = 0; i < runs; ++i) {
        auto result = karv::run_captured(args);
        if (!result.ok() || result->exit_code != 0) {
            std::fprintf(stderr, "%s failed: %s\n", args.front().c_str(),
                         result.ok() ? result->stderr_text.c_str() : result.error().text().c_str());
            std::exit(1);
        }
    }
    std::chrono::duration<double, std::milli> total = Clock::now() - start;
    return total.count() / runs;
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
        std::fprintf(stderr, "usage: %s KARV HELLO FAKEBIN [RUNS]\n", argv[0]);
        return 2;
    }
    const std::string karv = fs::absolute(argv[1]).string();
    const std::string hello = fs::absolute(argv[2]).string();
    const fs::path fakebin = fs::absolute(argv[3]);
    const int runs = argc > 4 ? std::stoi(argv[4]) : 30;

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

    // One untimed round first: the first start of each program reads it from disk.
    mean_ms({hello}, 1);
    mean_ms({karv, "--version"}, 1);
    mean_ms({karv, "list"}, 1);

    double hello_ms = mean_ms({hello}, runs);
    double version_ms = mean_ms({karv, "--version"}, runs);
    double wsl_ms = mean_ms({(fakebin / "wsl.exe").string(), "--list", "--verbose"}, runs);
    double list_ms = mean_ms({karv, "list"}, runs);
    std::printf("runs:                          %d\n", runs);
    std::printf("hello:                         %8.2f ms\n", hello_ms);
    std::printf("karv --version:                %8.2f ms\n", version_ms);
    std::printf("wsl.exe --list --verbose:      %8.2f ms\n", wsl_ms);
    std::printf("karv list:                     %8.2f ms\n", list_ms);
    std::printf("ratio karv --version / hello:  %8.2f\n", version_ms / hello_ms);
    // karv list starts karv and then wsl.exe: its baseline is a hello plus wsl.exe alone.
    std::printf("ratio karv list / (hello + wsl.exe): %.2f\n", list_ms / (hello_ms + wsl_ms));
    fs::remove_all(state);
    return 0;
}
