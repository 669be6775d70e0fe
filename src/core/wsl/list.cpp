// The distribution list queries and their parsing.

#include "core/process/listing_failure.hpp"
#include "core/text/ascii.hpp"
#include "core/wsl/wsl.hpp"

#include <fmt/format.h>

namespace karv {

namespace {

Error list_failed(const RunOutput& run) {
    return listing_failed("wsl.exe --list", run);
}

// The names of a quiet list query.
Result<std::vector<std::string>> quiet_list(const Args& args) {
    auto result = run_wsl_reading(args);
    if (!result)
        return std::move(result).error();
    if (!listing_answered(*result))
        return list_failed(*result);
    return name_lines(result->stdout_text);
}

// Compares whole names byte for byte: "ubuntu" does not match a listed "Ubuntu". A failed query
// stays an error and is never turned into false.
Result<bool> listed(const Args& args, std::string_view name) {
    auto names = quiet_list(args);
    if (!names)
        return std::move(names).error();
    for (const auto& listed_name : *names)
        if (listed_name == name)
            return true;
    return false;
}

} // namespace

std::vector<std::string> name_lines(std::string_view text) {
    std::vector<std::string> names;
    for (auto line : text::split_lines(text)) {
        auto name = text::trim_tool_line(line);
        if (!name.empty())
            names.emplace_back(name);
    }
    return names;
}

std::vector<DistroRow> parse_list_verbose(std::string_view text) {
    std::vector<DistroRow> rows;
    auto lines = text::split_lines(text);
    for (std::size_t i = 1; i < lines.size();
         ++i) { // lines[0] is the header, in the user's language
        auto line = text::trim_tool_line(lines[i]);
        if (line.empty())
            continue;
        DistroRow row;
        // For "* Ubuntu Running 2" the star sets is_default and is then cut off, so that it cannot
        // be taken for the first field and push the name into the place of the state.
        row.is_default = line.front() == '*';
        while (!line.empty() && line.front() == '*')
            line.remove_prefix(1);
        auto fields = text::split_fields(line);
        // The version column tells a row from other text. A line without 1 or 2 in that place is
        // skipped and not reported, so output without a usable row gives an empty result, which
        // list_distributions takes as its cue to ask again.
        if (fields.size() < 3 || (fields[2] != "1" && fields[2] != "2"))
            continue;
        row.name = fields[0];
        row.state = fields[1];
        row.version = fields[2];
        rows.push_back(std::move(row));
    }
    return rows;
}

Result<std::vector<DistroRow>> list_distributions() {
    auto verbose = run_wsl_reading({"--list", "--verbose"});
    if (!verbose)
        return std::move(verbose).error();
    if (listing_answered(*verbose)) {
        auto rows = parse_list_verbose(verbose->stdout_text);
        if (!rows.empty())
            return rows;
    }
    // Nothing installed and a broken WSL look alike here; the quiet list tells them apart.
    auto names = quiet_list({"--list", "--quiet"});
    if (!names)
        return std::move(names).error();
    // Names here mean that the verbose query failed or gave no usable row although distributions
    // exist. Its output becomes the error, since an empty list would claim that nothing is
    // installed.
    if (!names->empty())
        return list_failed(*verbose);
    return std::vector<DistroRow>{};
}

Result<bool> is_registered(std::string_view name) {
    return listed({"--list", "--quiet"}, name);
}

// A name that is not registered at all gives false, just as a stopped distribution does; callers
// that need the difference must ask is_registered too.
Result<bool> is_running(std::string_view name) {
    return listed({"--list", "--running", "--quiet"}, name);
}

Status terminate_distribution(std::string_view name) {
    // Asked first so that an unknown name gets a message of its own: the terminate call below
    // yields only an exit code, which could not tell that case from other failures.
    auto registered = is_registered(name);
    if (!registered)
        return std::move(registered).error();
    if (!*registered)
        return error_message(fmt::format("{}: not registered", name));
    auto code = run_wsl_inherit({"--terminate", std::string(name)});
    if (!code)
        return std::move(code).error();
    if (*code != 0)
        return error_message(fmt::format("{}: failed to terminate", name));
    return success();
}

} // namespace karv
