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
Result<std::int32_t> run_wsl_inherit(const Args& args);
Status run_wsl_checked(const Args& args, std::string failure_message);

std::vector<std::string> name_lines(std::string_view text);
std::vector<DistroRow> parse_list_verbose(std::string_view text);
Result<std::vector<DistroRow>> list_distributions();
// An error only when wsl.exe cannot run at all; a failed list reads as empty.
Result<bool> is_registered(std::string_view name);
Result<bool> is_running(std::string_view name);
Status terminate_distribution(std::string_view name);

std::filesystem::path data_dir();
Result<std::filesystem::path> data_subdir(const std::vector<std::string>& components);
bool is_managed(std::string_view name);

} // namespace karv
