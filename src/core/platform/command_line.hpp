#pragma once
// The command line of a Windows child, written so that the child's argument parser gives back
// exactly the arguments passed.

#include <string>
#include <vector>

namespace karv::platform {

// The program as given, always in double quotes, then each argument after one blank; an
// argument is quoted when empty or holding a blank or a tab, and backslashes before a quote
// (or before the closing quote) are doubled.
std::string windows_command_line(const std::vector<std::string>& argv);

} // namespace karv::platform
