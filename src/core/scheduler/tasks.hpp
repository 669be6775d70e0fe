#pragma once
// Commands run inside a distribution on a schedule, as tasks of the Task Scheduler folder
// \karv, driven through schtasks.

#include "core/error.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace karv {

inline constexpr std::string_view kTaskFolder = "\\karv";

struct ScheduledTask {
    std::string name;
    std::string command;  // the action as the Task Scheduler prints it
    std::string schedule; // ONCE, DAILY, ... read from the task's XML; empty when unknown
    std::string next_run;
    std::string status;
    bool operator==(const ScheduledTask&) const = default;
};

Result<std::vector<ScheduledTask>> list_tasks();
Result<ScheduledTask> create_task(std::string_view name, std::string_view distribution,
                                  std::string_view command, std::string_view schedule,
                                  const std::optional<std::string>& at,
                                  const std::optional<std::string>& every,
                                  const std::optional<std::string>& user);
Status run_task(std::string_view name);
Status delete_task(std::string_view name);

// The name trimmed, when it holds only letters, digits, dot, dash and underscore.
Result<std::string> check_task_name(std::string_view name);
std::string task_path(std::string_view name);
std::string task_command_line(std::string_view distribution, std::string_view command,
                              const std::optional<std::string>& user);
bool is_start_time(std::string_view text);
// The schedule kind of the task of that name at the top of the folder; empty when its XML names
// no trigger, and when it cannot be had at all (schtasks fails, dies, or answers no task
// definition).
std::string task_schedule_kind(std::string_view name);

// The tasks of the folder in `schtasks /Query /FO CSV /V` output, `schedule` left empty.
std::vector<ScheduledTask> parse_task_csv(std::string_view text);
// One CSV record per line as schtasks writes them: it does not double the quotes inside a
// field, so a quote ends a quoted field only when a comma or the line end follows it.
std::vector<std::vector<std::string>> read_schtasks_csv(std::string_view text);
// The schedule kind of the first trigger element of a task's XML; empty when there is none.
std::string parse_task_trigger(std::string_view xml);

} // namespace karv
