#pragma once
// Running one program with administrator rights. Windows asks the user first (the elevation
// prompt); the program starts hidden, and the call waits for it without limit.
//
// The posix stand-in asks a consent program found on PATH, `uac.exe`, with the program and its
// command line as arguments: exit code 0 approves, 1 declines, any other code is a failure
// of elevation with that code. It then runs the program directly with the fresh environment an
// elevated process gets (the user's basic variables only, nothing the caller set for itself such
// as WSL_UTF8) and the marker KARV_HOST_ELEVATED=1, its standard streams on the null device.

#include "core/error.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace karv::platform {

// Runs args[0] elevated with the arguments args[1..] (put on its command line with
// quote_command_line) and returns its exit code, read as a signed number.
// Errors (Process): "nothing to elevate" for an empty list; "administrator permission was
// declined" when the user declines; "could not elevate {} (error {})" with args[0] and the
// system's code otherwise.
Result<std::int32_t> elevate(const std::vector<std::string>& args);

// The same for a program that reads its command line itself (cmd.exe), given by its full path:
// `parameters` become the rest of its command line exactly as given. It works in the system
// folder (Windows' system folder; "/" on the posix stand-in), never in this process's current
// folder, where a program it starts by a bare name could be looked for. Errors name the program
// by its file name ("could not elevate cmd.exe (error 5)"). The posix stand-in, which has no
// command lines, hands them over in the environment variable KARV_HOST_COMMAND_LINE (the
// simulated host's programs read it as their command line) and as the one argument.
Result<std::int32_t> elevate_command_line(const std::filesystem::path& program,
                                          const std::string& parameters);

} // namespace karv::platform
