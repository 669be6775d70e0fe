#pragma once
// Starting a program with its command line given as text, for programs that read their
// command line themselves instead of splitting it into arguments (cmd.exe): another round of
// argument quoting would change what they read.

#include "core/platform/process.hpp"

#include <optional>
#include <string_view>

namespace karv::platform {

// Starts `program` detached and hidden, its standard streams the null device, with `arguments`
// as the rest of its command line exactly as given; the program is looked up as
// find_program does and never waited for. None when it started. The posix stand-in, which has
// no command lines, hands `arguments` over in the environment variable KARV_HOST_COMMAND_LINE
// (the simulated host's programs read it as their command line) and as the one argument.
std::optional<StartFailure> launch_detached_command_line(std::string_view program,
                                                         std::string_view arguments);

} // namespace karv::platform
