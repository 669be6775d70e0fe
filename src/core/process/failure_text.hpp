#pragma once
// The short and long failure texts that follow an em dash in messages.

#include "core/process/runner.hpp"

namespace karv {

std::string error_head(const RunOutput& out);
std::string error_tail(const RunOutput& out);

} // namespace karv
