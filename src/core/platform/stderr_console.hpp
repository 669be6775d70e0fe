#pragma once
// Standard error as a terminal, for drawing a progress line in place.

#include "core/platform/std_output.hpp"

namespace karv::platform {

// True when standard error is an interactive terminal (a console on Windows).
bool stderr_is_terminal();

} // namespace karv::platform
