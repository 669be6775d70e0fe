// Creating, listing, running and deleting the tasks of the folder \karv with schtasks.

#include "core/scheduler/tasks.hpp"

#include "core/elevation/command_line.hpp"
#include "core/process/failure_text.hpp"
#include "core/process/listing_failure.hpp"
#include "core/process/runner.hpp"
#include "core/report.hpp"
#include "core/scheduler/unicode_text.hpp"
#include "core/text/ascii.hpp"
#include "core/wsl/wsl.hpp"

#include <array>
#include <fmt/format.h>

namespace karv {

namespace {

// The schedules create_task accepts. They are in upper case because it compares them after
// to_upper and hands the match to /SC unchanged. MONTHLY, which parse_task_trigger can report, is
// refused for new tasks.
constexpr std::array<std::string_view, 7> kKinds{"ONCE",   "MINUTE",  "HOURLY", "DAILY",
                                                 "WEEKLY", "ONSTART", "ONLOGON"};

// Plain ASCII ranges, so the locale plays no part and the bytes of a multi-byte UTF-8 character
// are refused.
bool is_task_name_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
}

// Runs schtasks and turns a non-zero exit into "<name>: <what> — <first line of its output>".
Status run_schtasks(const Args& args, std::string_view name, std::string_view what) {
    auto run = run_captured(args);
    if (!run)
        return std::move(run).error();
    if (run->exit_code != 0)
        return error_message(fmt::format("{}: {} — {}", name, what, error_head(*run)));
    return success();
}

} // namespace

// Returns the trimmed text, which callers must use to build the path: " nightly " becomes nightly.
// Refusing the backslash keeps a name from reaching into a sub-folder. An empty name needs its own
// test, since the loop would not run for it.
Result<std::string> check_task_name(std::string_view name) {
    std::string trimmed = text::trim_white_space(name);
    bool ok = !trimmed.empty();
    for (char c : trimmed)
        ok = ok && is_task_name_char(c);
    if (!ok)
        return error_message(fmt::format(
            "{}: a task name may only hold letters, digits, dot, dash, underscore", trimmed));
    return trimmed;
}

std::string task_path(std::string_view name) {
    return fmt::format("{}\\{}", kTaskFolder, name);
}

std::string task_command_line(std::string_view distribution, std::string_view command,
                              const std::optional<std::string>& user) {
    std::vector<std::string> args{"wsl.exe", "-d", std::string(distribution)};
    if (user) {
        args.emplace_back("-u");
        args.push_back(*user);
    }
    for (const char* word : {"--cd", "~", "--", "sh", "-lc"})
        args.emplace_back(word);
    args.emplace_back(command);
    return quote_command_line(args);
}

// Checks the form only: 07:30 passes, while 7:30 has four characters and does not. It counts code
// points rather than bytes because is_decimal_digit takes digits of every script, and those
// outside ASCII need more than one byte.
bool is_start_time(std::string_view text) {
    auto points = text::code_points(text);
    return points.size() == 5 && text::is_decimal_digit(points[0]) &&
           text::is_decimal_digit(points[1]) && points[2] == U':' &&
           text::is_decimal_digit(points[3]) && text::is_decimal_digit(points[4]);
}

std::string task_schedule_kind(std::string_view name) {
    auto run = run_reading({"schtasks", "/Query", "/TN", task_path(name), "/XML", "ONE"});
    // Output can arrive without being a task definition, so it must hold a <Task before it is
    // parsed.
    if (!run || !listing_answered(*run) || run->stdout_text.find("<Task") == std::string::npos)
        return {};
    return parse_task_trigger(run->stdout_text);
}

Result<std::vector<ScheduledTask>> list_tasks() {
    // A failing listing is never "no tasks": the user would schedule a second one beside a task
    // that still runs every night.
    auto run = run_reading({"schtasks", "/Query", "/FO", "CSV", "/V"});
    if (!run)
        return std::move(run).error();
    if (!listing_answered(*run))
        return listing_failed("schtasks /Query", *run);
    // An answered but empty listing does mean no tasks, unlike the failures above.
    if (run->stdout_text.empty())
        return std::vector<ScheduledTask>{};
    // parse_task_csv leaves the schedule empty, so each task found costs one more schtasks run for
    // its XML.
    auto tasks = parse_task_csv(run->stdout_text);
    // One task whose definition cannot be read (a task of a sub-folder, which the query by its
    // last name does not find, or one schtasks fails on) shows no schedule; the others still
    // list.
    for (auto& task : tasks)
        task.schedule = task_schedule_kind(task.name);
    return tasks;
}

// Name, schedule, distribution and start time are checked before schtasks creates anything, so a
// refusal there leaves the scheduler as it was. The value of every is passed on for schtasks to
// judge. The new task is then looked up in the listing, so that the result carries the next run
// and status the scheduler reports.
Result<ScheduledTask> create_task(std::string_view name, std::string_view distribution,
                                  std::string_view command, std::string_view schedule,
                                  const std::optional<std::string>& at,
                                  const std::optional<std::string>& every,
                                  const std::optional<std::string>& user) {
    auto checked = check_task_name(name);
    if (!checked)
        return std::move(checked).error();
    const std::string& task_name = *checked;

    std::string kind = text::to_upper(schedule);
    if (std::find(kKinds.begin(), kKinds.end(), kind) == kKinds.end())
        return error_message(
            fmt::format("{}: not one of {}", kind, fmt::join(kKinds.begin(), kKinds.end(), ", ")));
    // Failing to find out and finding that the distribution is not registered are separate errors.
    auto registered = is_registered(distribution);
    if (!registered.ok())
        return std::move(registered).error();
    if (!registered.value())
        return error_message(fmt::format("{}: not registered", distribution));
    if (at && !is_start_time(*at))
        return error_message(fmt::format("{}: a start time is HH:MM", *at));

    // A user given by the caller wins; a managed distribution falls back to box. Otherwise this
    // stays empty and the command line gets no -u.
    std::optional<std::string> action_user = user;
    if (!action_user && is_managed(distribution))
        action_user = "box";

    // With /F a task of the same name is replaced without the question schtasks would otherwise
    // ask.
    Args args{"schtasks", "/Create",
              "/TN",      task_path(task_name),
              "/TR",      task_command_line(distribution, command, action_user),
              "/SC",      kind,
              "/F"};
    if (at)
        args.insert(args.end(), {"/ST", *at});
    if (every)
        args.insert(args.end(), {"/MO", *every});
    KARV_TRY(run_schtasks(args, task_name, "could not be scheduled"));

    report_line(fmt::format("{}: scheduled ({}{})", task_name, text::lower(kind),
                            at ? fmt::format(" at {}", *at) : std::string()));
    // The answer when the listing works but does not show the new task. It holds the command as
    // given, whereas a listed task holds the whole action.
    ScheduledTask stand_by{task_name, std::string(command), kind, "", "Ready"};

    // The task exists by now, so an error from here concerns the listing and not the creation.
    auto listed = list_tasks();
    if (!listed)
        return std::move(listed).error();
    for (auto& task : *listed)
        if (task.name == task_name)
            return std::move(task);
    return stand_by;
}

// Starts the task at once, whatever its schedule. schtasks only asks the scheduler to start it, so
// success says nothing about how the command itself ends.
Status run_task(std::string_view name) {
    auto checked = check_task_name(name);
    if (!checked)
        return std::move(checked).error();
    KARV_TRY(
        run_schtasks({"schtasks", "/Run", "/TN", task_path(*checked)}, name, "could not be run"));
    report_line(fmt::format("{}: started", name));
    return success();
}

// Here /F suppresses the confirmation prompt, which would otherwise wait for an answer.
Status delete_task(std::string_view name) {
    auto checked = check_task_name(name);
    if (!checked)
        return std::move(checked).error();
    KARV_TRY(run_schtasks({"schtasks", "/Delete", "/TN", task_path(*checked), "/F"}, name,
                          "could not be deleted"));
    report_line(fmt::format("{}: deleted", name));
    return success();
}

} // namespace karv
