#include "core/manage/manage.hpp"

#include "core/report.hpp"
#include "core/wsl/wsl.hpp"

namespace karv {

Status stop_everything(std::string_view name) {
    auto running = is_running(name);
    if (!running)
        return std::move(running).error();
    if (*running)
        KARV_TRY(terminate_distribution(name));
    report_line("stopping WSL entirely — the disk stays attached to the shared VM until it stops");
    // The disk stays attached until the VM stops, whatever wsl.exe answers.
    auto shutdown = run_wsl({"--shutdown"});
    if (!shutdown)
        return std::move(shutdown).error();
    return success();
}

} // namespace karv
