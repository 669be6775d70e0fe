#pragma once
// Running Windows programs hidden, with their output captured and decoded.

#include "core/error.hpp"
#include "core/platform/environment.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace karv {

using platform::EnvList;

struct RunOutput {
    std::string stdout_text;
    std::string stderr_text;
    std::int32_t exit_code = 0;
};

using Args = std::vector<std::string>;

Result<RunOutput> run_captured(const Args& args, const std::optional<EnvList>& env = std::nullopt,
                               std::optional<std::chrono::milliseconds> timeout = std::nullopt);
Result<RunOutput> run_captured_args(const Args& args);
Status spawn_detached(const Args& args);
Status spawn_detached_args(const Args& args);

// Runs a program on the program's own console (stdin, stdout and stderr shared, no hidden
// window) with the current environment plus `env_overrides`, and waits for its exit code.
// The error is the platform's start failure: `not_found` tells the kind.
struct InheritFailure {
    bool not_found = false;
    std::string text;
};
struct InheritResult {
    std::optional<std::int32_t> exit_code;
    InheritFailure failure;
};
InheritResult run_on_console(const Args& args, const EnvList& env_overrides);

} // namespace karv
