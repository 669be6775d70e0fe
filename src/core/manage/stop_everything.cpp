#include "core/manage/manage.hpp"

#include "core/process/failure_text.hpp"
#include "core/report.hpp"
#include "core/wsl/wsl.hpp"

#include <fmt/format.h>

namespace karv {

Status stop_everything(std::string_view name) {
    auto running = is_running(name);
    if (!running)
        return std::move(running).error();
    if (*running)
        KARV_TRY(terminate_distribution(name));
    report_line("stopping WSL entirely — the disk stays attached to the shared VM until it stops");
    // The disk stays attached until the VM stops: a shutdown that failed leaves it attached, and
    // whatever the caller would do to it next must not happen.
    auto shutdown = run_wsl({"--shutdown"});
    if (!shutdown)
        return std::move(shutdown).error();
    if (shutdown->exit_code != 0)
        return error_message(
            fmt::format("{}: could not shut WSL down — {}", name, error_head(*shutdown)));
    return success();
}

} // namespace karv
