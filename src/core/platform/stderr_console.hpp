#pragma once
// Standard error as a terminal, for drawing a progress line in place.

#include <string_view>

namespace karv::platform {

// True when standard error is an interactive terminal (a console on Windows).
bool stderr_is_terminal();
// Writes the bytes to standard error unbuffered; a failed write is ignored.
void write_stderr(std::string_view bytes);

} // namespace karv::platform
