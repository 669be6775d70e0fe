/*
 * Boots a registered distribution and, for a managed one, confirms that cloud-init applied the
 * seed. start_distribution returns early when the distribution already runs, so the seed is
 * checked only on a start made here. After the boot, seed_applied waits for cloud-init and then
 * asks the distribution itself who owns the default uid.
 */
#include "core/lifecycle/lifecycle.hpp"

#include "core/lifecycle/seed.hpp"
#include "core/lifecycle/wsl_stdout.hpp"
#include "core/report.hpp"
#include "core/text/ascii.hpp"
#include "core/wsl/wsl.hpp"

#include <fmt/format.h>

namespace karv {
namespace {

Error seed_not_applied(std::string_view name) {
    return error_message(fmt::format(
        "{0}: cloud-init did not apply the karv seed — uid {1} is not {2}, so there is no {2} "
        "user, hostname or sudo rule. This is a transient failure of cloud-init's WSL datasource. "
        "Run `karv delete {0}` and create it again; the rootfs is cached, so that is an import "
        "and not another download.",
        name, default_user_id, default_user_name));
}

} // namespace

Status start_distribution(std::string_view name) {
    auto running = is_running(name);
    if (!running.ok())
        return std::move(running).error();
    if (*running) {
        report_line(fmt::format("{}: already running", name));
        return success();
    }
    auto registered = is_registered(name);
    if (!registered.ok())
        return std::move(registered).error();
    if (!*registered)
        return error_message(fmt::format("{}: not registered", name));

    report(fmt::format("{}: starting ...", name), "");
    // Running a command inside the distribution is what boots it; a nonzero exit code counts as a
    // failed start.
    auto code = run_wsl_inherit(
        {"--distribution", std::string(name), "--user", "root", "--exec", "dbus-launch", "true"});
    if (!code.ok())
        return std::move(code).error();
    if (*code != 0)
        return error_message(fmt::format("{}: failed to start", name));
    report_line(" done.");

    // Runs ahead of the is_managed check, so it covers unmanaged distributions too, and its
    // failure ends the start.
    KARV_TRY(registry_call_text(name, default_user_id));
    if (!is_managed(name))
        return success();
    auto applied = seed_applied(name);
    if (!applied)
        return std::move(applied).error();
    if (!*applied)
        return seed_not_applied(name);
    return success();
}

Result<bool> seed_applied(std::string_view name) {
    // Only the wait matters here; whatever cloud-init reports, the user id below tells.
    (void)run_wsl({"--distribution", std::string(name), "--user", "root", "--exec", "cloud-init",
                   "status", "--wait"});
    // run_wsl_stdout ignores the exit code: when no user has the uid, id writes its complaint to
    // stderr, the text here is empty and the answer is false, not an error.
    auto user = run_wsl_stdout({"--distribution", std::string(name), "--user", "root", "--exec",
                                "id", "-un", std::to_string(default_user_id)});
    if (!user)
        return std::move(user).error();
    return text::trim(*user) == default_user_name;
}

} // namespace karv
