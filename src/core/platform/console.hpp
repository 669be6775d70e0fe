#pragma once
// The process's console: made ready before anything is printed, and its width for tables.

#include <cstddef>
#include <optional>

namespace karv::platform {

// Windows: the console shows UTF-8 output (rule characters, em dashes). Linux: a closed pipe
// on standard output or error does not kill the process (writes then fail and are ignored).
void prepare_console();

// Gives the console back what prepare_console changed, for a process that ends without running
// its exit handlers (they do the same).
void restore_console();

// The width in columns of the terminal standard output writes to; none when standard output
// is not a terminal or its width cannot be read.
std::optional<std::size_t> stdout_terminal_width();

} // namespace karv::platform
