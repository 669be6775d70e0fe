/*
 * Switches a distribution's disk between sparse and non-sparse with wsl.exe, after stopping WSL so
 * that the disk is detached.
 */
#include "core/manage/manage.hpp"

#include "core/process/failure_text.hpp"
#include "core/registry/registry.hpp"
#include "core/report.hpp"
#include "core/wsl/wsl.hpp"

#include <fmt/format.h>

namespace karv {

Status set_sparse(std::string_view name, bool enable) {
    // Looked up before anything stops: a name without a record fails here, while other
    // distributions keep running.
    KARV_TRY(find_distro_record(name));
    KARV_TRY(stop_everything(name));
    const char* value = enable ? "true" : "false";
    auto run = run_wsl({"--manage", std::string(name), "--set-sparse", value, "--allow-unsafe"});
    if (!run)
        return std::move(run).error();
    if (run->exit_code != 0)
        return error_message(
            fmt::format("{}: could not set sparse={} — {}", name, value, error_head(*run)));
    report_line(fmt::format("{}: sparse disk {}", name, enable ? "enabled" : "disabled"));
    return success();
}

} // namespace karv
