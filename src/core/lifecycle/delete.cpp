#include "core/lifecycle/lifecycle.hpp"

#include "core/lifecycle/distro_name.hpp"
#include "core/lifecycle/file_io.hpp"
#include "core/lifecycle/seed.hpp"
#include "core/report.hpp"
#include "core/wsl/wsl.hpp"

#include <fmt/format.h>
#include <system_error>

namespace karv {
namespace {

// The program names its folders and seeds only after names that pass the new-name check.
// Any other name (WSL may hold older ones) has no files of the program, and joining it to a
// folder could point elsewhere: "cache" is the download cache, and Windows drops a trailing dot,
// so "dev." would be the folder of "dev".
void remove_program_files(std::string_view name) {
    if (!check_new_distro_name(name).ok())
        return;
    std::error_code ec;
    std::filesystem::remove_all(data_dir() / path_from_utf8(name), ec);
    auto seed = seed_path(name);
    if (seed.ok())
        std::filesystem::remove(*seed, ec);
}

} // namespace

Status delete_distribution(std::string_view name) {
    auto registered = is_registered(name);
    if (!registered.ok())
        return std::move(registered).error();
    if (!*registered) {
        report_line(fmt::format("{}: not registered", name));
        return success();
    }
    // Asked before the unregistering: a seed a user wrote by hand for a distribution of their
    // own is theirs, and stays.
    bool managed = is_managed(name);
    report_line(fmt::format("{}: removing WSL distribution", name));
    auto code = run_wsl_inherit({"--unregister", std::string(name)});
    if (!code.ok())
        return std::move(code).error();
    if (*code != 0)
        return error_message(fmt::format("{}: wsl --unregister failed", name));
    // The disk's folder goes only once WSL no longer holds the distribution, whatever its exit
    // status said.
    auto still = is_registered(name);
    if (!still.ok())
        return std::move(still).error();
    if (*still)
        return error_message(fmt::format("{}: still registered after wsl --unregister", name));
    if (managed)
        remove_program_files(name);
    return success();
}

} // namespace karv
