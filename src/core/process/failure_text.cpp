#include "core/process/failure_text.hpp"
#include "core/text/ascii.hpp"

#include <fmt/format.h>

#include <vector>

namespace karv {

namespace {

using text::split_lines;
using text::trim;

// Standard error when it holds anything besides white space, else standard output; trimmed.
std::string_view chosen_text(const RunOutput& out) {
    auto err = trim(out.stderr_text);
    return err.empty() ? trim(out.stdout_text) : err;
}

} // namespace

std::string error_head(const RunOutput& out) {
    auto text = chosen_text(out);
    if (text.empty())
        return fmt::format("exit code {}", out.exit_code);
    return std::string(split_lines(text).front());
}

std::string error_tail(const RunOutput& out) {
    auto lines = split_lines(chosen_text(out));
    std::size_t first = lines.size() > 3 ? lines.size() - 3 : 0;
    std::string result;
    for (std::size_t i = first; i < lines.size(); ++i) {
        auto line = trim(lines[i]);
        if (line.empty())
            continue;
        if (!result.empty())
            result += " / ";
        result += line;
    }
    return result;
}

} // namespace karv
