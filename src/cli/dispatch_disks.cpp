#include "cli/dispatch.hpp"

namespace karv::cli {

Status run_disk_command(const Command&) {
    return error_message("not available yet");
}

} // namespace karv::cli
