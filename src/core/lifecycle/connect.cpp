#include "core/lifecycle/lifecycle.hpp"

#include "core/lifecycle/seed.hpp"
#include "core/wsl/wsl.hpp"

#include <fmt/format.h>

namespace karv {

Status connect_distribution(std::string_view name, bool create_first) {
    if (create_first)
        KARV_TRY(create_distribution(name));
    auto registered = is_registered(name);
    if (!registered.ok())
        return std::move(registered).error();
    if (!*registered)
        return error_message(fmt::format("{}: not registered", name));
    auto running = is_running(name);
    if (!running.ok())
        return std::move(running).error();
    if (!*running)
        KARV_TRY(start_distribution(name));
    // The shell's own exit code is the user's business, not a failure of the connection.
    auto shell = run_wsl_inherit({"--distribution", std::string(name), "--cd", "~", "--user",
                                  std::string(default_user_name)});
    if (!shell.ok())
        return std::move(shell).error();
    return success();
}

} // namespace karv
