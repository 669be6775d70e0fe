#pragma once
// Questions asked inside a distribution through wsl.exe, where only the answer's text counts.

#include "core/process/runner.hpp"

#include <string>

namespace karv {

// The decoded standard output of a question to `wsl.exe <args>` that only reads, whatever the
// exit code. The error is that of a wsl.exe that cannot run or does not answer within
// read_time_limit().
Result<std::string> run_wsl_stdout(const Args& args);

} // namespace karv
