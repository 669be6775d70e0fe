// probe.exe: a small program for the process runner's tests.
//   exit N                      exits with N
//   print-bytes HEX [ERRHEX]    writes the bytes to standard output (and standard error)
//   flood N                     writes N bytes to standard output and N to standard error,
//                               alternating in chunks, so a reader of one pipe only blocks it
//   sleep SECONDS [PIDFILE]     writes its process id to PIDFILE, then sleeps
//   wait-file PATH [MARKER]     writes its process id to MARKER, then waits (at most two
//                               minutes) until PATH exists or PATH's folder is gone (the
//                               test that started it has cleaned up)
//   env NAME                    prints "name=value" for every variable named NAME in any case
//   argv                        prints each argument it got after "argv" on a line of its own

#include "core/platform/environment.hpp"
#include "core/text/ascii.hpp"
#include "core/text/path_text.hpp"
#include "fakehost/state.hpp"
#include "fakehost/tool.hpp"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#ifdef _WIN32
#include <process.h>
#define probe_getpid _getpid
#else
#include <unistd.h>
#define probe_getpid getpid
#endif

namespace fake {
namespace {

std::string unhex(const std::string& hex) {
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

using karv::text::lower;

int flood(std::size_t total) {
    std::string chunk(16384, 'x');
    for (std::size_t i = 0; i < chunk.size(); ++i)
        chunk[i] = static_cast<char>('a' + i % 26);
    for (std::size_t done = 0; done < total;) {
        std::size_t n = std::min(chunk.size(), total - done);
        write_out(std::string_view(chunk).substr(0, n));
        write_err(std::string_view(chunk).substr(0, n));
        done += n;
    }
    return 0;
}

int run(const ToolArgs& args) {
    if (args.size() == 2 && args[0] == "exit")
        return std::stoi(args[1]);
    if ((args.size() == 2 || args.size() == 3) && args[0] == "print-bytes") {
        write_out(unhex(args[1]));
        if (args.size() == 3)
            write_err(unhex(args[2]));
        return 0;
    }
    if (args.size() == 2 && args[0] == "flood")
        return flood(std::stoul(args[1]));
    if ((args.size() == 2 || args.size() == 3) && args[0] == "sleep") {
        if (args.size() == 3)
            std::ofstream(karv::path_from_utf8(args[2]), std::ios::binary) << probe_getpid();
        std::this_thread::sleep_for(std::chrono::duration<double>(std::stod(args[1])));
        return 0;
    }
    if ((args.size() == 2 || args.size() == 3) && args[0] == "wait-file") {
        if (args.size() == 3)
            std::ofstream(karv::path_from_utf8(args[2]), std::ios::binary) << probe_getpid();
        const auto path = karv::path_from_utf8(args[1]);
        auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (!std::filesystem::exists(path) &&
               std::filesystem::is_directory(path.parent_path()) &&
               std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return 0;
    }
    if (args.size() == 2 && args[0] == "env") {
        for (const auto& [name, value] : karv::platform::current_environment())
            if (lower(name) == lower(args[1]))
                write_out(name + "=" + value + "\n");
        return 0;
    }
    if (!args.empty() && args[0] == "argv") {
        for (std::size_t i = 1; i < args.size(); ++i)
            write_out(args[i] + "\n");
        return 0;
    }
    return unexpected("probe.exe", args);
}

FAKE_TOOL("probe.exe", run);

} // namespace
} // namespace fake
