#include "core/process/listing_failure.hpp"

#include "core/text/ascii.hpp"

#include <fmt/format.h>

namespace karv {

Error listing_failed(std::string_view call, const RunOutput& run) {
    const std::string& chosen =
        text::trim(run.stderr_text).empty() ? run.stdout_text : run.stderr_text;
    std::string quoted;
    int taken = 0;
    for (auto line : text::split_lines(chosen)) {
        auto clean = text::trim_tool_line(line);
        if (clean.empty())
            continue;
        if (!quoted.empty())
            quoted += ' ';
        quoted += clean;
        if (++taken == 2)
            break;
    }
    if (quoted.empty())
        quoted = run.exit_code != 0 ? fmt::format("exit code {}", run.exit_code) : "no output";
    return error_message(fmt::format("{} failed — {}", call, quoted));
}

bool decoded_cleanly(std::string_view text) {
    return text.find("\xEF\xBF\xBD") == std::string_view::npos;
}

bool listing_answered(const RunOutput& run) {
    return run.exit_code == 0 && decoded_cleanly(run.stdout_text);
}

} // namespace karv
