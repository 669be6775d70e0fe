#pragma once
// wsl.exe access: its environment, captured and console runs, and the list queries.

#include "core/process/runner.hpp"

#include <filesystem>

namespace karv {

struct DistroRow {
    std::string name;
    std::string state;
    std::string version;
    bool is_default = false;
    bool operator==(const DistroRow&) const = default;
};

EnvList wsl_environment();
Result<RunOutput> run_wsl(const Args& args,
                          std::optional<std::chrono::milliseconds> timeout = std::nullopt);
// run_wsl for a question that only reads (the lists, the probes inside a distribution): ended
// after read_time_limit() with "wsl.exe did not answer within 60 s".
Result<RunOutput> run_wsl_reading(const Args& args);
// The same with a limit of its own, for a probe that boots the distribution first.
Result<RunOutput> run_wsl_reading(const Args& args, std::chrono::milliseconds limit);
Result<std::int32_t> run_wsl_inherit(const Args& args);
Status run_wsl_checked(const Args& args, std::string failure_message);

std::vector<std::string> name_lines(std::string_view text);
std::vector<DistroRow> parse_list_verbose(std::string_view text);
// The rows of the verbose list. WSL answers that list with an error text when nothing is
// installed, so an empty result is given only when the quiet list confirms it; otherwise the
// error is "wsl.exe --list failed — {WSL's text}".
Result<std::vector<DistroRow>> list_distributions();
// WSL answers an empty quiet list with no output and status 0. A quiet list that exits
// non-zero, dies, or prints text that does not decode is a broken WSL, not an empty one: the
// error "wsl.exe --list failed — {WSL's text}".
Result<bool> is_registered(std::string_view name);
Result<bool> is_running(std::string_view name);
Status terminate_distribution(std::string_view name);

std::filesystem::path data_dir();
Result<std::filesystem::path> data_subdir(const std::vector<std::string>& components);
bool is_managed(std::string_view name);

} // namespace karv
