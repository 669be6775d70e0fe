#pragma once
// Questions asked inside a distribution through wsl.exe, where only the answer's text counts.

#include "core/process/runner.hpp"

#include <string>

namespace karv {

// The decoded standard output of `wsl.exe <args>`, whatever the exit code; the empty text when
// wsl.exe cannot be run.
std::string run_wsl_stdout(const Args& args);

} // namespace karv
