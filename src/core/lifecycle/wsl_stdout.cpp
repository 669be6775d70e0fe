#include "core/lifecycle/wsl_stdout.hpp"

#include "core/wsl/wsl.hpp"

namespace karv {

std::string run_wsl_stdout(const Args& args) {
    auto out = run_wsl(args);
    if (!out.ok())
        return {};
    return std::move(out->stdout_text);
}

} // namespace karv
