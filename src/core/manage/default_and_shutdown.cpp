/*
 * Changes two WSL-wide settings through wsl.exe: which distribution is the default, and whether
 * WSL runs at all. Both tell a call that could not be made, whose error passes through unchanged,
 * from one that ran and exited nonzero, which is reported with the head of its output.
 */
#include "core/manage/manage.hpp"

#include "core/process/failure_text.hpp"
#include "core/report.hpp"
#include "core/wsl/wsl.hpp"

#include <fmt/format.h>

namespace karv {

Status set_default_distribution(std::string_view name) {
    // Asked first so that an unknown name gets a plain message instead of wsl.exe's own.
    auto registered = is_registered(name);
    if (!registered)
        return std::move(registered).error();
    if (!*registered)
        return error_message(fmt::format("{}: not registered", name));
    auto run = run_wsl({"--set-default", std::string(name)});
    if (!run)
        return std::move(run).error();
    if (run->exit_code != 0)
        return error_message(
            fmt::format("{}: could not set as default — {}", name, error_head(*run)));
    report_line(fmt::format("{}: is now the default distribution", name));
    return success();
}

Status shutdown_wsl() {
    auto run = run_wsl({"--shutdown"});
    if (!run)
        return std::move(run).error();
    if (run->exit_code != 0)
        return error_message(fmt::format("could not shut WSL down — {}", error_head(*run)));
    report_line("WSL is shut down");
    return success();
}

} // namespace karv
