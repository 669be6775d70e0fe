#pragma once
// Standard output and error as the program writes to them: each text whole, unbuffered.
// On a Windows console a text goes in as UTF-16 (WriteConsoleW), so the console shows its
// characters whatever its code page and however the C runtime would have split the bytes;
// redirected to a file or a pipe, and on Linux, the UTF-8 bytes go out as they are.

#include <string_view>

namespace karv::platform {

// Writes the UTF-8 text; a failed write (a closed pipe, a full disk) loses it silently.
void write_stdout(std::string_view text);
void write_stderr(std::string_view text);

} // namespace karv::platform
