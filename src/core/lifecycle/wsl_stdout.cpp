/*
 * Runs a reading wsl.exe call and keeps only its stdout, dropping exit code and stderr.
 */
#include "core/lifecycle/wsl_stdout.hpp"

#include "core/wsl/wsl.hpp"

namespace karv {

Result<std::string> run_wsl_stdout(const Args& args) {
    auto out = run_wsl_reading(args);
    if (!out.ok())
        return std::move(out).error();
    return std::move(out->stdout_text);
}

} // namespace karv
