#include "core/config/wslconfig.hpp"

#include "core/process/failure_text.hpp"
#include "core/report.hpp"
#include "core/wsl/wsl.hpp"

#include <fmt/format.h>

namespace karv {

std::string wsl_conf_script(const IniDocument& doc) {
    // The marker is quoted, so the shell expands nothing in the text; every line of the text
    // is a header, a line holding "=", a comment starting with ";" or "#", or blank, so none of
    // them can end it early.
    return "cp /etc/wsl.conf /etc/wsl.conf.bak 2>/dev/null || true\n"
           "cat > /etc/wsl.conf <<'KARV_EOF'\n" +
           ini_text(doc, "\n") + "KARV_EOF\n";
}

IniDocument read_wsl_conf(std::string_view name) {
    auto run =
        run_wsl({"-d", std::string(name), "--user", "root", "--exec", "cat", "/etc/wsl.conf"});
    if (!run.ok())
        return {};
    auto doc = parse_ini(run->stdout_text);
    return doc ? std::move(doc).value() : IniDocument{};
}

Status write_wsl_conf(std::string_view name, const IniDocument& doc) {
    auto registered = is_registered(name);
    if (!registered.ok())
        return std::move(registered).error();
    if (!registered.value())
        return error_message(fmt::format("{}: not registered", name));

    auto run = run_wsl(
        {"-d", std::string(name), "--user", "root", "--exec", "sh", "-c", wsl_conf_script(doc)});
    if (!run.ok())
        return std::move(run).error();
    if (run->exit_code != 0)
        return error_message(
            fmt::format("{}: could not write /etc/wsl.conf — {}", name, error_head(*run)));

    auto running = is_running(name);
    if (!running.ok())
        return std::move(running).error();
    if (running.value())
        KARV_TRY(terminate_distribution(name));
    report_line(
        fmt::format("{}: /etc/wsl.conf written (the old one is at /etc/wsl.conf.bak)", name));
    return success();
}

} // namespace karv
