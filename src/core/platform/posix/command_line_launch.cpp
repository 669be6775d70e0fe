#include "core/platform/command_line_launch.hpp"

namespace karv::platform {

std::optional<StartFailure> launch_detached_command_line(std::string_view program,
                                                         std::string_view arguments) {
    LaunchRequest request;
    request.argv = {std::string(program), std::string(arguments)};
    request.stdio = StdioMode::Null;
    request.hidden = true;
    auto launched = launch(request);
    if (!launched.child)
        return launched.failure;
    return std::nullopt;
}

} // namespace karv::platform
