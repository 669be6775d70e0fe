#include "cli/dispatch.hpp"
#include "core/wsl/wsl.hpp"

namespace karv::cli {

Status run_distro_command(const Command& command) {
    if (const auto* stop = std::get_if<Command::Stop>(&command.value)) {
        for (const auto& name : stop->names)
            KARV_TRY(terminate_distribution(name));
        return success();
    }
    return error_message("not available yet");
}

} // namespace karv::cli
