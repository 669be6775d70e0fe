// A second program that changes settings.json the way the command line does, for tests of two
// writers at once. The data folder comes from the environment, as for karv itself.
//
//   karv-settings-writer add-forwards FIRST COUNT
//       COUNT updates, each remembering one more forward: port FIRST + i for distro "cli"
//   karv-settings-writer hold LOCKFILE SECONDS
//       takes the lock, creates LOCKFILE.held, and gives the lock up once LOCKFILE.release
//       exists (or after SECONDS)

#include "core/platform/file_lock.hpp"
#include "core/settings/settings.hpp"
#include "core/text/path_text.hpp"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

int add_forwards(int first, int count) {
    for (int i = 0; i < count; ++i) {
        const int port = first + i;
        auto status = karv::update_settings([&](karv::Settings& settings) {
            settings.forwards[std::to_string(port)] =
                karv::SavedForward{"cli", static_cast<std::uint16_t>(port)};
            return karv::success();
        });
        if (!status.ok()) {
            std::fprintf(stderr, "%s\n", status.error().text().c_str());
            return 1;
        }
    }
    return 0;
}

int hold(const fs::path& lock_file, int seconds) {
    auto lock = karv::platform::FileLock::acquire(lock_file);
    if (!lock) {
        std::fprintf(stderr, "%s\n", lock.error().text().c_str());
        return 1;
    }
    fs::path held = lock_file;
    held += ".held";
    fs::path release = lock_file;
    release += ".release";
    std::ofstream(held) << "held";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!fs::exists(release) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "add-forwards")
        return add_forwards(std::stoi(argv[2]), std::stoi(argv[3]));
    if (argc == 4 && std::string(argv[1]) == "hold")
        return hold(karv::path_from_utf8(argv[2]), std::stoi(argv[3]));
    std::fprintf(stderr, "usage: karv-settings-writer add-forwards FIRST COUNT | hold FILE S\n");
    return 2;
}
