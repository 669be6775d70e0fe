/*
 * Follows a command from its task name and start time to a Windows scheduled task that runs it in
 * a WSL distribution, and back again from what schtasks.exe prints. The first three tests hand
 * text straight to the checking, building and parsing functions. The fixture tests go through
 * create_task, list_tasks, run_task and delete_task against a fake host that records program
 * calls, so they compare whole argument lists and exact messages. Creating, listing, running and
 * deleting must agree on one scheduler folder, \karv, and on how a name is trimmed.
 */
#include "core/host_capture.hpp"
#include "core/scheduler/tasks.hpp"
#include "support/fake_host.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace karv {
namespace {

using test::FakeHost;
using Call = std::vector<std::string>;

TEST(TaskChecks, NamesStartTimesAndTheAction) {
    // The outer space and tab are trimmed and the trimmed name is returned; dot, dash and
    // underscore inside it stay.
    EXPECT_EQ(*check_task_name(" nightly-1.x_y\t"), "nightly-1.x_y");
    // The literal is split because a hex escape takes as many hex digits as follow: joined up, the
    // b and a of backup would become part of \xA0.
    EXPECT_EQ(*check_task_name("\xC2\xA0"
                               "backup\xE3\x80\x80"),
              "backup"); // Unicode blanks
    // An all-blank name is empty after trimming and so refused. Blanks inside a name are not
    // repaired, and a letter outside ASCII, as in über, does not count as a letter.
    for (const char* bad : {"", "  ", "a b", "a\\b", "über", "x;calc", "\"q\""}) {
        auto checked = check_task_name(bad);
        ASSERT_FALSE(checked.ok()) << bad;
    }
    // The message quotes the trimmed name: " a b " is reported as "a b".
    EXPECT_EQ(check_task_name(" a b ").error().text(),
              "a b: a task name may only hold letters, digits, dot, dash, underscore");

    // The check covers the form alone, two digits, a colon, two digits. So 99:99 passes although
    // no clock shows it, and so do Arabic-Indic digits.
    for (const char* good : {"09:00", "99:99", "\xD9\xA0\xD9\xA9:\xD9\xA0\xD9\xA0"})
        EXPECT_TRUE(is_start_time(good)) << good;
    // The whole string must match: the newline after 09:00 and the third minute digit in 09:000
    // are both enough to fail it.
    for (const char* bad : {"9:00", "09:00\n", "09-00", "09:000", "", "ab:cd"})
        EXPECT_FALSE(is_start_time(bad)) << bad;

    // Without a user there is no -u option. The command is quoted because it holds a space and
    // must reach sh -lc as one argument.
    EXPECT_EQ(task_command_line("dev", "apt-get update", std::nullopt),
              "wsl.exe -d dev --cd ~ -- sh -lc \"apt-get update\"");
    // Quotes inside the command get a backslash, so they do not end the quoted argument early.
    EXPECT_EQ(task_command_line("dev", "echo \"hi\" > /tmp/x", std::string("box")),
              "wsl.exe -d dev -u box --cd ~ -- sh -lc \"echo \\\"hi\\\" > /tmp/x\"");
    // An empty user is not the same as no user: -u is written with an empty quoted argument. The
    // command true has no blank and stays unquoted.
    EXPECT_EQ(task_command_line("dev", "true", std::string()),
              "wsl.exe -d dev -u \"\" --cd ~ -- sh -lc true");
}

// What schtasks /Query /FO CSV /V prints: a header for every folder, tasks of every folder,
// and quotes inside a field written as they are.
TEST(TaskListing, CsvAsSchtasksWritesIt) {
    std::string header =
        "\"HostName\",\"TaskName\",\"Next Run Time\",\"Status\",\"Logon Mode\","
        "\"Last Run Time\",\"Last Result\",\"Author\",\"Task To Run\",\"Start In\"\r\n";
    // The action is pasted in without doubling its quotes, unlike regular CSV, so a parser that
    // ends a field at the next quote would cut the command short.
    auto row = [](const std::string& path, const std::string& next, const std::string& status,
                  const std::string& action) {
        // Ten fields in the header's order. The tests use the second, third, fourth and ninth:
        // path, next run, status and action.
        return "\"PC\",\"" + path + "\",\"" + next + "\",\"" + status +
               "\",\"Interactive only\",\"N/A\",\"1\",\"PC\\me\",\"" + action + "\",\"N/A\"\r\n";
    };
    // Rows that must vanish are mixed with rows that must stay. The OneDrive task lies outside the
    // folder, \KARV differs in case, the short row has two fields, and the last row is cut after
    // 30 characters, inside its status field. The second header must not become a task.
    std::string text =
        header + row("\\OneDrive Update", "N/A", "Ready", "C:\\a.exe /update") + "\r\n" + header +
        row("\\karv\\nightly", "1/2/2025 9:00:00 AM", "Ready",
            "wsl.exe -d dev --cd ~ -- sh -lc \"apt-get update\"") +
        row("\\karv\\nightly", "1/3/2025 9:00:00 AM", "Ready",
            "wsl.exe -d dev --cd ~ -- sh -lc \"apt-get update\"") +
        row("\\karv\\quoted", "N/A", "Running", "wsl.exe -- sh -lc \"printf \\\"%s\\\" x\"") +
        row("\\karv\\empty", "N/A", "Ready", "sh -lc \"\"") +
        row("\\KARV\\other-case", "N/A", "Ready", "x") +
        row("\\karv\\sub\\deep", "N/A", "Ready", "y") + "\"PC\",\"\\karv\\short\"\r\n" +
        row("\\karv\\last", "N/A", "Ready", "z").substr(0, 30);
    // Both nightly rows stay, as they differ in next run time, and sub\deep is listed under its
    // last part, deep. The third member, the schedule, is empty because the CSV parser leaves it
    // for the XML query to fill.
    EXPECT_EQ(parse_task_csv(text),
              (std::vector<ScheduledTask>{
                  {"nightly", "wsl.exe -d dev --cd ~ -- sh -lc \"apt-get update\"", "",
                   "1/2/2025 9:00:00 AM", "Ready"},
                  {"nightly", "wsl.exe -d dev --cd ~ -- sh -lc \"apt-get update\"", "",
                   "1/3/2025 9:00:00 AM", "Ready"},
                  {"quoted", "wsl.exe -- sh -lc \"printf \\\"%s\\\" x\"", "", "N/A", "Running"},
                  {"empty", "sh -lc \"\"", "", "N/A", "Ready"},
                  {"deep", "y", "", "N/A", "Ready"}}));
    // Text without a header row gives an empty list, whether it is empty or a notice from
    // schtasks.
    EXPECT_TRUE(parse_task_csv("").empty());
    EXPECT_TRUE(
        parse_task_csv("INFO: There are no scheduled tasks presently available.\r\n").empty());
    // The reader also takes unquoted fields, a comma inside quotes, an empty quoted field, a bare
    // line feed, and a last line without a line end.
    EXPECT_EQ(read_schtasks_csv("a,\"b,c\",\"\",d\nx"),
              (std::vector<std::vector<std::string>>{{"a", "b,c", "", "d"}, {"x"}}));
}

TEST(TaskListing, TheFirstTriggerElementGivesTheKind) {
    // Prefixes such as t: are ignored, but case counts, so timetrigger is no trigger.
    // CalendarTrigger alone gives no kind; the ScheduleBy element inside it does. Names in
    // comments, CDATA and attribute values are skipped. Reading stops at the first match, so a
    // missing end tag after BootTrigger does no harm, while a mismatched tag or open comment
    // before the trigger leaves the kind empty.
    struct Case {
        std::string xml;
        const char* kind;
    } cases[] = {
        {"<Task><Triggers><CalendarTrigger><ScheduleByDay/></CalendarTrigger></Triggers></Task>",
         "DAILY"},
        {"\xEF\xBB\xBF\xEF\xBB\xBF<?xml version=\"1.0\"?><t:Task xmlns:t=\"x\"><t:TimeTrigger>"
         "</t:TimeTrigger></t:Task>",
         "ONCE"},
        {"<Tasks><!-- <BootTrigger/> --><Task a=\"<LogonTrigger>\"><![CDATA[<BootTrigger/>]]>"
         "<LogonTrigger/><BootTrigger/></Task></Tasks>",
         "ONLOGON"},
        {"<a><b><c><ScheduleByWeek></ScheduleByWeek></c></b></a>", "WEEKLY"},
        {"<a><ScheduleByMonth/></a>", "MONTHLY"},
        {"<a><BootTrigger x='1'/>", "ONSTART"},
        {"<a><timetrigger/><CalendarTrigger/></a>", ""},
        {"<a><b></a><TimeTrigger/>", ""},
        {"<a><!-- never closed <TimeTrigger/>", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_task_trigger(c.xml), c.kind) << c.xml;
}

class TaskTest : public ::testing::Test {
  protected:
    // GoogleTest constructs the fixture anew for each test; the counts of tasks and calls below
    // rely on starting from a fresh host.
    FakeHost host;
    void SetUp() override {
        // The name ghost, used further down, is left out on purpose so that it counts as not
        // registered.
        test::write_distros(host, R"([{"name": "dev", "state": "Stopped"},
                                      {"name": "box1", "state": "Stopped"}])");
        // This folder is what sets box1 apart from dev: its tasks run as the user box, while those
        // of dev name no user.
        std::filesystem::create_directories(host.data_dir() / "box1"); // created by karv
    }
    std::vector<Call> creates() const {
        std::vector<Call> out;
        // Element 0 of a call is the program, so element 1 is the schtasks verb. This drops the
        // queries made around a creation, and back() on the result is then the latest creation.
        for (auto& call : host.calls_of("schtasks.exe"))
            if (call[1] == "/Create")
                out.push_back(call);
        return out;
    }
};

TEST_F(TaskTest, CreateArgumentsForEveryKind) {
    // The tail starts with the kind in capitals and /F, then /ST if a time was given, then /MO if
    // an interval was given. Arguments are compared in order, so moving one fails the test.
    struct Case {
        const char* schedule;
        std::optional<std::string> at, every;
        Call tail;
    } cases[] = {
        {"daily", std::string("09:00"), std::nullopt, {"/SC", "DAILY", "/F", "/ST", "09:00"}},
        {"ONCE", std::string("23:59"), std::nullopt, {"/SC", "ONCE", "/F", "/ST", "23:59"}},
        {"Minute", std::nullopt, std::string("15"), {"/SC", "MINUTE", "/F", "/MO", "15"}},
        {"hourly",
         std::string("08:30"),
         std::string("2"),
         {"/SC", "HOURLY", "/F", "/ST", "08:30", "/MO", "2"}},
        {"weekly", std::nullopt, std::nullopt, {"/SC", "WEEKLY", "/F"}},
        {"onstart", std::nullopt, std::nullopt, {"/SC", "ONSTART", "/F"}},
        {"onlogon", std::nullopt, std::nullopt, {"/SC", "ONLOGON", "/F"}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(
            create_task("t1", "dev", "apt-get update", c.schedule, c.at, c.every, std::nullopt)
                .ok())
            << c.schedule;
        // The same task name is created again in each round; /F in the tail lets schtasks replace
        // the existing task without asking.
        Call expected{"schtasks.exe", "/Create",
                      "/TN",          "\\karv\\t1",
                      "/TR",          "wsl.exe -d dev --cd ~ -- sh -lc \"apt-get update\""};
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(creates().back(), expected) << c.schedule;
    }
    // A distribution karv created runs the command as its user box.
    ASSERT_TRUE(
        create_task("t2", "box1", "id", "DAILY", std::nullopt, std::nullopt, std::nullopt).ok());
    // Element 5 is the value after /TR: program, /Create, /TN, path and /TR take 0 to 4.
    EXPECT_EQ(creates().back()[5], "wsl.exe -d box1 -u box --cd ~ -- sh -lc id");
}

TEST_F(TaskTest, CreateReportsAndReturnsTheListedTask) {
    // Declared before the call so that it catches the report create_task makes.
    test::CapturedReports reports;
    auto task = create_task(" nightly ", "dev", "apt-get update", "daily", std::string("09:00"),
                            std::nullopt, std::nullopt);
    ASSERT_TRUE(task.ok());
    // Next run and status were not passed in; they come from looking the task up after creating
    // it.
    EXPECT_EQ(*task, (ScheduledTask{"nightly", "wsl.exe -d dev --cd ~ -- sh -lc \"apt-get update\"",
                                    "DAILY", "1/2/2025 9:00:00 AM", "Ready"}));
    EXPECT_EQ(reports.text(), "nightly: scheduled (daily at 09:00)\n");
    auto boot =
        create_task("boot", "dev", "true", "ONSTART", std::nullopt, std::nullopt, std::nullopt);
    ASSERT_TRUE(boot.ok());
    // Reports add up in one text, so the last "boot" marks where the second report begins.
    EXPECT_EQ(reports.text().substr(reports.text().rfind("boot")), "boot: scheduled (onstart)\n");
}

TEST_F(TaskTest, CreateRefusalsInTheirOrder) {
    // Rows carry several mistakes at once, and the message shows which is checked first: name,
    // then schedule. The schedule is capitalised but not trimmed, so "daily " fails as "DAILY ".
    // MONTHLY can be read from a task's XML but not created.
    struct Case {
        const char* name;
        const char* distribution;
        const char* schedule;
        std::optional<std::string> at;
        const char* message;
    } cases[] = {
        {"a b", "ghost", "bogus", std::string("x"),
         "a b: a task name may only hold letters, digits, dot, dash, underscore"},
        {"t", "ghost", "daily ", std::string("x"),
         "DAILY : not one of ONCE, MINUTE, HOURLY, DAILY, WEEKLY, ONSTART, ONLOGON"},
        {"t", "ghost", "monthly", std::nullopt,
         "MONTHLY: not one of ONCE, MINUTE, HOURLY, DAILY, WEEKLY, ONSTART, ONLOGON"},
    };
    for (const auto& c : cases) {
        auto created =
            create_task(c.name, c.distribution, "x", c.schedule, c.at, std::nullopt, std::nullopt);
        ASSERT_FALSE(created.ok());
        EXPECT_EQ(created.error().text(), c.message);
    }
    EXPECT_TRUE(host.calls().empty()); // refused before wsl.exe ran

    // Both the distribution and the time are wrong here; the distribution is reported, so it is
    // checked before the time.
    auto unregistered =
        create_task("t", "ghost", "x", "DAILY", std::string("9:00"), std::nullopt, std::nullopt);
    EXPECT_EQ(unregistered.error().text(), "ghost: not registered");
    auto bad_time =
        create_task("t", "dev", "x", "DAILY", std::string("9:00"), std::nullopt, std::nullopt);
    EXPECT_EQ(bad_time.error().text(), "9:00: a start time is HH:MM");
    EXPECT_TRUE(host.calls_of("schtasks.exe").empty());

    // 99:99 has the form; schtasks itself refuses it.
    auto refused =
        create_task("t", "dev", "x", "DAILY", std::string("99:99"), std::nullopt, std::nullopt);
    // The text schtasks printed is carried into the error after the dash.
    EXPECT_EQ(refused.error().text(),
              "t: could not be scheduled — ERROR: Invalid Start Time value.");
}

TEST_F(TaskTest, ListReadsTheFolderAndEachTasksKind) {
    ASSERT_TRUE(create_task("nightly", "dev", "apt-get update", "DAILY", std::string("09:00"),
                            std::nullopt, std::nullopt)
                    .ok());
    ASSERT_TRUE(
        create_task("boot", "dev", "true", "ONSTART", std::nullopt, std::nullopt, std::nullopt)
            .ok());
    ASSERT_TRUE(
        create_task("often", "dev", "true", "HOURLY", std::nullopt, std::nullopt, std::nullopt)
            .ok());
    host.set_switch("schtasks-xml-utf16");
    // Creating tasks also calls schtasks, so the count is taken here and subtracted later.
    size_t before = host.calls_of("schtasks.exe").size();
    auto tasks = list_tasks();
    ASSERT_TRUE(tasks.ok());
    ASSERT_EQ(tasks->size(), 3u); // the machine's tasks of other folders are not karv's
    EXPECT_EQ((*tasks)[0],
              (ScheduledTask{"nightly", "wsl.exe -d dev --cd ~ -- sh -lc \"apt-get update\"",
                             "DAILY", "1/2/2025 9:00:00 AM", "Ready"}));
    EXPECT_EQ((*tasks)[1].schedule, "ONSTART");
    EXPECT_EQ((*tasks)[1].next_run, "N/A");
    // This task was created as HOURLY, so a listed kind need not equal the one passed to
    // create_task.
    EXPECT_EQ((*tasks)[2].schedule, "ONCE"); // what repeats inside a time trigger is not read
    auto calls = host.calls_of("schtasks.exe");
    ASSERT_EQ(calls.size() - before, 4u); // the listing, then one XML query per task
    // The task listed last is queried last, by its full path.
    EXPECT_EQ(calls.back(),
              (Call{"schtasks.exe", "/Query", "/TN", "\\karv\\often", "/XML", "ONE"}));
}

// schtasks writes in the console's code page: a Russian Windows prints "Ready" in CP866.
TEST_F(TaskTest, ListingInTheConsoleCodePageIsDecoded) {
    // Code page and status bytes are set before the task is created, since creation reads the
    // listing too.
    test::write_file(host.host / "karv-host" / "console-codepage", "866");
    host.set_switch("schtasks-status-bytes", "\x83\xae\xe2\xae\xa2\xae");
    ASSERT_TRUE(
        create_task("nightly", "dev", "true", "DAILY", std::nullopt, std::nullopt, std::nullopt)
            .ok());
    auto tasks = list_tasks();
    ASSERT_TRUE(tasks.ok());
    ASSERT_EQ(tasks->size(), 1u);
    // Six CP866 bytes become six Cyrillic letters of two UTF-8 bytes each; the first, 83, turns
    // into D0 93.
    EXPECT_EQ((*tasks)[0].status, "\xD0\x93\xD0\xBE\xD1\x82\xD0\xBE\xD0\xB2\xD0\xBE"); // Готово
}

TEST_F(TaskTest, RunAndRemoveRepeatTheNameAsGiven) {
    ASSERT_TRUE(
        create_task("nightly", "dev", "true", "DAILY", std::nullopt, std::nullopt, std::nullopt)
            .ok());
    // Starts after the creation, so that its report stays out of the text compared below.
    test::CapturedReports reports;
    ASSERT_TRUE(run_task(" nightly").ok());
    ASSERT_TRUE(delete_task("nightly ").ok());
    // Reports keep the blanks the caller typed, while the paths sent to schtasks hold the trimmed
    // name.
    EXPECT_EQ(reports.text(), " nightly: started\nnightly : deleted\n");
    auto calls = host.calls_of("schtasks.exe");
    EXPECT_EQ(calls[calls.size() - 2], (Call{"schtasks.exe", "/Run", "/TN", "\\karv\\nightly"}));
    EXPECT_EQ(calls.back(), (Call{"schtasks.exe", "/Delete", "/TN", "\\karv\\nightly", "/F"}));

    // The task was deleted above, so the name passes the check and the refusal comes from
    // schtasks.
    auto missing = delete_task("nightly");
    EXPECT_EQ(missing.error().text(),
              "nightly: could not be deleted — ERROR: The system cannot find the file specified.");
    auto not_run = run_task("gone");
    EXPECT_EQ(not_run.error().text(),
              "gone: could not be run — ERROR: The system cannot find the file specified.");
    // An unchanged count proves that a malformed name is refused before schtasks starts. The
    // second name would otherwise point out of the karv folder.
    size_t runs = host.calls_of("schtasks.exe").size();
    EXPECT_FALSE(run_task("x&calc").ok());
    EXPECT_FALSE(delete_task("..\\Microsoft\\x").ok());
    EXPECT_EQ(host.calls_of("schtasks.exe").size(), runs);
}

} // namespace
} // namespace karv
