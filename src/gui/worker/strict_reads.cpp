#include "gui/worker/strict_reads.hpp"

#include "core/config/wslconfig.hpp"
#include "core/lifecycle/file_io.hpp"
#include "core/process/failure_text.hpp"
#include "core/settings/file_io.hpp"
#include "core/wsl/wsl.hpp"

#include <fmt/format.h>

namespace karv::gui {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

} // namespace

Result<IniDocument> read_wsl_conf_strict(std::string_view name) {
    const std::string distro(name);
    auto read = run_wsl({"-d", distro, "--user", "root", "--exec", "cat", "/etc/wsl.conf"});
    if (!read)
        return std::move(read).error();
    if (read->exit_code != 0) {
        // Only a file that is not there reads as empty; `test` says so with exit status 1.
        auto exists =
            run_wsl({"-d", distro, "--user", "root", "--exec", "test", "-e", "/etc/wsl.conf"});
        if (exists && exists->exit_code == 1)
            return IniDocument{};
        return error_message(
            fmt::format("{}: could not read /etc/wsl.conf — {}", name, error_head(*read)));
    }
    auto doc = parse_ini(read->stdout_text);
    if (!doc)
        return error_message(
            fmt::format("{}: /etc/wsl.conf is not a valid INI file — {} — fix it inside the "
                        "distribution",
                        name, doc.error().text()));
    return std::move(*doc);
}

} // namespace karv::gui
