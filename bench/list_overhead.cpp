// Times `karv list` against the simulated wsl.exe, and the simulated wsl.exe alone, so that the
// program's own cost per command can be read as a ratio. A program, not a test: run it by hand.
//
//   list_overhead <path to karv> <fakebin folder> [runs]

#include "core/platform/environment.hpp"
#include "core/process/runner.hpp"

#include <chrono>
#include <cstdio>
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
            std::fprintf(stderr, "run failed: %s\n",
                         result.ok() ? result->stderr_text.c_str() : result.error().text().c_str());
            std::exit(1);
        }
    }
    std::chrono::duration<double, std::milli> total = Clock::now() - start;
    return total.count() / runs;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s KARV FAKEBIN [RUNS]\n", argv[0]);
        return 2;
    }
    const std::string karv = fs::absolute(argv[1]).string();
    const fs::path fakebin = fs::absolute(argv[2]);
    const int runs = argc > 3 ? std::stoi(argv[3]) : 50;

    auto state = fs::temp_directory_path() / "karv-bench-state";
    fs::create_directories(state);
    karv::platform::set_env("KARV_FAKE_STATE", state.string());
    auto path = karv::platform::get_env("PATH").value_or("");
#ifdef _WIN32
    const char sep = ';';
#else
    const char sep = ':';
#endif
    karv::platform::set_env("PATH", fakebin.string() + sep + path);
    // A few registered distributions so that the list has rows to parse and print.
    {
        std::FILE* f = std::fopen((state / "distros.json").string().c_str(), "wb");
        if (f) {
            std::fputs("[{\"name\":\"dev\",\"state\":\"Running\",\"is_default\":true},"
                       "{\"name\":\"test\"},{\"name\":\"build\",\"version\":1}]",
                       f);
            std::fclose(f);
        }
    }

    double fake_alone = mean_ms({(fakebin / "wsl.exe").string(), "--list", "--verbose"}, runs);
    double with_karv = mean_ms({karv, "list"}, runs);
    // The program's start and end alone, without any child: what `list` adds beyond it is the
    // runner's own cost.
    double version = mean_ms({karv, "--version"}, runs);
    std::printf("runs:                 %d\n", runs);
    std::printf("wsl.exe --list -v:    %.2f ms\n", fake_alone);
    std::printf("karv list:            %.2f ms\n", with_karv);
    std::printf("karv --version:       %.2f ms\n", version);
    std::printf("ratio karv / wsl.exe: %.2f\n", with_karv / fake_alone);
    std::printf("list - version - wsl: %.2f ms\n", with_karv - version - fake_alone);
    fs::remove_all(state);
    return 0;
}
