// The posix stand-in has no command lines: the text goes to the simulated Windows program in the
// environment variable KARV_HOST_COMMAND_LINE, which the stand-in host's programs read as the
// command line Windows would have handed them, and as the one argument after the program.

#include "core/platform/command_line_launch.hpp"

namespace karv::platform {

std::optional<StartFailure> launch_detached_command_line(std::string_view program,
                                                         std::string_view arguments) {
    constexpr std::string_view kVariable = "KARV_HOST_COMMAND_LINE";
    EnvList env;
    for (auto& pair : current_environment())
        if (pair.first != kVariable)
            env.push_back(std::move(pair));
    env.emplace_back(std::string(kVariable), std::string(arguments));

    LaunchRequest request;
    request.argv = {std::string(program), std::string(arguments)};
    request.env = std::move(env);
    request.stdio = StdioMode::Null;
    request.hidden = true;
    auto launched = launch(request);
    if (!launched.child)
        return launched.failure;
    return std::nullopt;
}

} // namespace karv::platform
