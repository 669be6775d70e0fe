// The simulated schtasks.exe: /Create, /Run, /Delete, /Query /FO CSV /V and
// /Query /TN ... /XML ONE, with the tasks kept in schtasks.json of the state folder.
// Like the real tool, the CSV listing repeats its header for every folder and does not double
// the quotes inside a field.
//
// State: {"tasks": [{"path", "action", "kind", "start", "modifier", "status", "next_run",
//          "rows" (times the task is printed; one per trigger), "xml" (replaces the XML)}]}
// A machine starts with two tasks of other folders.
// Switches: schtasks-xml-utf16 (the XML comes as UTF-16LE with a byte-order mark);
//           schtasks-status-bytes (its content, raw bytes in the console's code page as the real
//           tool writes them, stands for the status "Ready" in the CSV listing).

#include "fakehost/state.hpp"
#include "fakehost/tool.hpp"

#include <algorithm>
#include <map>

namespace fake {
namespace {

using nlohmann::json;

// Held in upper case because create looks up the /SC value only after upper() has folded it.
const std::vector<std::string> kKinds{"MINUTE", "HOURLY",  "DAILY",   "WEEKLY", "MONTHLY",
                                      "ONCE",   "ONSTART", "ONLOGON", "ONIDLE", "ONEVENT"};

// These entries carry no "start", "modifier" or "rows", so readers must go through value() with a
// default. The CSV listing then shows N/A as their start time, and trigger_xml falls back to
// 09:00.
json default_tasks() {
    return json::array(
        {{{"path", "\\Microsoft\\Windows\\Defrag\\ScheduledDefrag"},
          {"action", "%windir%\\system32\\defrag.exe -c -h -o -$"},
          {"kind", "WEEKLY"},
          {"status", "Ready"},
          {"next_run", "N/A"}},
         {{"path", "\\OneDrive Reporting Task-S-1-5-21"},
          {"action", "%localappdata%\\Microsoft\\OneDrive\\OneDriveStandaloneUpdater.exe "
                     "/reporting"},
          {"kind", "DAILY"},
          {"status", "Ready"},
          {"next_run", "1/3/2025 10:12:00 AM"}}});
}

// The starting tasks are filled in only in memory; they reach the disk when create, run_now or
// remove saves the whole state. The test is for the key, not for an empty list, so a machine whose
// tasks have all been deleted stays empty.
json load() {
    json state = load_json("schtasks.json", json::object());
    if (!state.contains("tasks"))
        state["tasks"] = default_tasks();
    return state;
}

std::string upper(std::string s) {
    // The unsigned char parameter matters: toupper is undefined for negative values, which bytes
    // of non-ASCII text can be where char is signed.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

// Task paths are compared as the Task Scheduler does, without regard to letter case.
json* find(json& state, const std::string& path) {
    // The result points into `state` itself, so writing through it changes what a later save_json
    // stores. It holds only while `state` lives and its task array is not resized.
    for (auto& t : state["tasks"])
        if (upper(t.value("path", "")) == upper(path))
            return &t;
    return nullptr;
}

// The common answer of run_now, remove and query_xml for an unknown path: text on standard error
// and exit code 1.
int missing() {
    write_err("ERROR: The system cannot find the file specified.\r\n");
    return 1;
}

// Accepts exactly HH:MM on the 24-hour clock. "9:30" fails on its length, "24:00" on its hour, and
// "23:59" passes. The length is tested first so that the indexing after it stays in range.
bool valid_time(const std::string& t) {
    if (t.size() != 5 || t[2] != ':' || !std::isdigit(static_cast<unsigned char>(t[0])) ||
        !std::isdigit(static_cast<unsigned char>(t[1])) ||
        !std::isdigit(static_cast<unsigned char>(t[3])) ||
        !std::isdigit(static_cast<unsigned char>(t[4])))
        return false;
    // Both parts are known to be two digits by now, so stoi cannot throw.
    return std::stoi(t.substr(0, 2)) < 24 && std::stoi(t.substr(3, 2)) < 60;
}

// Builds the listing's time on a fixed date, which keeps the output the same on every run. `start`
// must be empty or have passed valid_time, as create ensures, because its digits are parsed
// unchecked.
std::string next_run(const std::string& kind, const std::string& start) {
    if (kind == "ONSTART" || kind == "ONLOGON")
        return "N/A";
    std::string time = start.empty() ? "09:00" : start;
    int hour = std::stoi(time.substr(0, 2));
    std::string suffix = hour >= 12 ? "PM" : "AM";
    // Hours 0 and 12 both show as 12. "00:30" gives "12:30:00 AM", while "13:05" has 13 % 12 = 1
    // and gives "1:05:00 PM".
    int shown = hour % 12 == 0 ? 12 : hour % 12;
    return "1/2/2025 " + std::to_string(shown) + ":" + time.substr(3, 2) + ":00 " + suffix;
}

// Works in three stages: collect the options, check them, then load and change the state. Every
// failure returns before save_json, so a refused call leaves the stored tasks as they were.
int create(const ToolArgs& a) {
    std::map<std::string, std::string> o;
    bool force = false;
    for (size_t i = 1; i < a.size(); ++i) {
        std::string key = upper(a[i]);
        if (key == "/F") {
            force = true;
        } else if ((key == "/TN" || key == "/TR" || key == "/SC" || key == "/ST" || key == "/MO") &&
                   i + 1 < a.size()) {
            // Taking the value here moves the index past it, so a value that looks like an option
            // is not read as one. A repeated option keeps its last value, and an option at the end
            // with no value falls through to unexpected().
            o[key] = a[++i];
        } else {
            return unexpected("schtasks.exe", a);
        }
    }
    // Tested with count() because operator[] would insert an empty entry and make an option look
    // given.
    if (!o.count("/TN") || !o.count("/TR") || !o.count("/SC")) {
        write_err("ERROR: Invalid syntax. Mandatory option '/sc' is missing.\r\nType \"SCHTASKS "
                  "/CREATE /?\" for usage.\r\n");
        return 1;
    }
    // The folded form is also what gets stored, so next_run and trigger_xml can compare kinds
    // exactly.
    std::string kind = upper(o["/SC"]);
    if (std::find(kKinds.begin(), kKinds.end(), kind) == kKinds.end()) {
        write_err("ERROR: Invalid Schedule Type specified.\r\nType \"SCHTASKS /CREATE /?\" for "
                  "usage.\r\n");
        return 1;
    }
    // A missing /ST is accepted, whereas one given as an empty string fails on its length.
    if (o.count("/ST") && !valid_time(o["/ST"])) {
        write_err("ERROR: Invalid Start Time value.\r\n");
        return 1;
    }
    if (o.count("/MO") && (kind == "ONSTART" || kind == "ONLOGON" || kind == "ONCE")) {
        write_err("ERROR: Invalid syntax. '/MO' option is not allowed for schedule type " + kind +
                  ".\r\nType \"SCHTASKS /CREATE /?\" for usage.\r\n");
        return 1;
    }
    json state = load();
    json* existing = find(state, o["/TN"]);
    // Without /F a path that differs only in letter case is refused too, since find ignores case.
    if (existing && !force) {
        write_err("ERROR: Cannot create a file when that file already exists.\r\n");
        return 1;
    }
    // A complete new object rather than an update: replacing a task also drops any "rows" or "xml"
    // set on the old one and puts its status back to "Ready".
    json task = {{"path", o["/TN"]},
                 {"action", o["/TR"]},
                 {"kind", kind},
                 {"start", o.count("/ST") ? o["/ST"] : ""},
                 {"modifier", o.count("/MO") ? o["/MO"] : ""},
                 {"status", "Ready"},
                 {"next_run", next_run(kind, o.count("/ST") ? o["/ST"] : "")}};
    // Assigning through the pointer keeps the task's place in the array, and with it its order
    // within its folder in the listing.
    if (existing)
        *existing = task;
    else
        state["tasks"].push_back(task);
    save_json("schtasks.json", state);
    write_out("SUCCESS: The scheduled task \"" + o["/TN"] +
              "\" has successfully been created.\r\n");
    return 0;
}

// Only records the status "Running"; the task's action is not started. The status then stays until
// create replaces the task. The message repeats the path as the caller typed it, not as it is
// stored.
int run_now(const std::string& path) {
    json state = load();
    json* task = find(state, path);
    if (!task)
        return missing();
    (*task)["status"] = "Running";
    save_json("schtasks.json", state);
    write_out("SUCCESS: Attempted to run the scheduled task \"" + path + "\".\r\n");
    return 0;
}

int remove(const std::string& path) {
    json state = load();
    auto& tasks = state["tasks"];
    // Searches here instead of calling find because erase needs an iterator. `tasks` is a
    // reference into `state`, so the erased entry is gone from what is saved.
    auto it = std::find_if(tasks.begin(), tasks.end(), [&](const json& t) {
        return upper(t.value("path", "")) == upper(path);
    });
    if (it == tasks.end())
        return missing();
    tasks.erase(it);
    save_json("schtasks.json", state);
    write_out("SUCCESS: The scheduled task \"" + path + "\" was successfully deleted.\r\n");
    return 0;
}

// Gives the path up to its last backslash: "\A\B\Task" yields "\A\B". For "\Task" that would be
// empty, so the root is returned as "\". Without a backslash rfind gives npos and the whole path
// comes back.
std::string folder_of(const std::string& path) {
    size_t slash = path.rfind('\\');
    return slash == 0 ? "\\" : path.substr(0, slash);
}

// Only "Ready" is replaced, so a task started by run_now still shows "Running". The switch's
// content goes in unchanged, including a line break at its end.
std::string status_text(const std::string& status) {
    auto localised = switch_value("schtasks-status-bytes");
    return status == "Ready" && localised ? *localised : status;
}

// The fields a and b"c come out as "a","b"c", so a quote inside a field does not mark its end.
std::string csv_row(const std::vector<std::string>& fields) {
    std::string row;
    for (size_t i = 0; i < fields.size(); ++i)
        row += (i ? ",\"" : "\"") + fields[i] + "\""; // no doubling of inner quotes
    return row + "\r\n";
}

// The header and the row below are matched by position, so a column added to or removed from one
// must be changed in the other.
int query_csv() {
    static const std::vector<std::string> header{"HostName",
                                                 "TaskName",
                                                 "Next Run Time",
                                                 "Status",
                                                 "Logon Mode",
                                                 "Last Run Time",
                                                 "Last Result",
                                                 "Author",
                                                 "Task To Run",
                                                 "Start In",
                                                 "Comment",
                                                 "Scheduled Task State",
                                                 "Idle Time",
                                                 "Power Management",
                                                 "Run As User",
                                                 "Delete Task If Not Rescheduled",
                                                 "Stop Task If Runs X Hours and X Mins",
                                                 "Schedule",
                                                 "Schedule Type",
                                                 "Start Time",
                                                 "Start Date",
                                                 "End Date",
                                                 "Days",
                                                 "Months",
                                                 "Repeat: Every",
                                                 "Repeat: Until: Time",
                                                 "Repeat: Until: Duration",
                                                 "Repeat: Stop If Still Running"};
    json state = load();
    // Sorting a copy leaves the order in `state` alone.
    std::vector<json> tasks(state["tasks"].begin(), state["tasks"].end());
    // Brings the tasks of one folder together so that each folder gets a single header. The sort
    // is stable, which keeps the stored order inside a folder.
    std::stable_sort(tasks.begin(), tasks.end(), [](const json& a, const json& b) {
        return folder_of(a.value("path", "")) < folder_of(b.value("path", ""));
    });
    std::string out;
    std::string folder;
    bool first = true;
    for (const auto& t : tasks) {
        std::string path = t.value("path", "");
        // `first` is needed besides the folder comparison: a task with an empty path has an empty
        // folder, equal to the initial value, and would otherwise get no header.
        if (first || folder_of(path) != folder) {
            out += (first ? "" : "\r\n") + csv_row(header);
            folder = folder_of(path);
            first = false;
        }
        std::vector<std::string> row{"DESKTOP-KARV",
                                     path,
                                     t.value("next_run", "N/A"),
                                     status_text(t.value("status", "Ready")),
                                     "Interactive only",
                                     "N/A",
                                     "267011",
                                     "DESKTOP-KARV\\user",
                                     t.value("action", ""),
                                     "N/A",
                                     "N/A",
                                     "Enabled",
                                     "Disabled",
                                     "Stop On Battery Mode, No Start On Batteries",
                                     "user",
                                     "Disabled",
                                     "72:00:00",
                                     "Scheduling data is not available in this format.",
                                     t.value("kind", ""),
                                     t.value("start", "N/A"),
                                     "1/1/2025",
                                     "N/A",
                                     "Every 1 day(s)",
                                     "N/A",
                                     "Disabled",
                                     "Disabled",
                                     "Disabled",
                                     "Disabled"};
        // With 3 the same row is printed three times. With 0 the task has no row, though its
        // folder's header still appears and the other commands still find it.
        int rows = t.value("rows", 1);
        for (int i = 0; i < rows; ++i)
            out += csv_row(row);
    }
    write_out(out);
    return 0;
}

// The kind selects the trigger element. Boot and logon triggers carry no start boundary; the
// others do, so "13:05" becomes 2025-01-01T13:05:00, and an empty start becomes 09:00 as in
// next_run.
std::string trigger_xml(const std::string& kind, const std::string& start) {
    std::string boundary = "      <StartBoundary>2025-01-01T" + (start.empty() ? "09:00" : start) +
                           ":00</StartBoundary>\r\n      <Enabled>true</Enabled>\r\n";
    if (kind == "ONSTART")
        return "    <BootTrigger>\r\n      <Enabled>true</Enabled>\r\n    </BootTrigger>\r\n";
    if (kind == "ONLOGON")
        return "    <LogonTrigger>\r\n      <Enabled>true</Enabled>\r\n    </LogonTrigger>\r\n";
    if (kind == "ONCE" || kind == "MINUTE" || kind == "HOURLY")
        return "    <TimeTrigger>\r\n" + boundary +
               (kind == "ONCE" ? ""
                               : "      <Repetition>\r\n        <Interval>PT1H</Interval>\r\n"
                                 "      </Repetition>\r\n") +
               "    </TimeTrigger>\r\n";
    // Kinds other than WEEKLY and MONTHLY that get this far are written as a schedule by day.
    std::string schedule = kind == "WEEKLY"    ? "ScheduleByWeek"
                           : kind == "MONTHLY" ? "ScheduleByMonth"
                                               : "ScheduleByDay";
    return "    <CalendarTrigger>\r\n" + boundary + "      <" + schedule +
           ">\r\n        <DaysInterval>1</DaysInterval>\r\n      </" + schedule +
           ">\r\n    </CalendarTrigger>\r\n";
}

int query_xml(const std::string& path) {
    json state = load();
    json* task = find(state, path);
    if (!task)
        return missing();
    std::string xml;
    // A stored "xml" is sent as it stands, which lets a test supply any document. Otherwise one is
    // built whose triggers follow the stored kind and start, while its command is fixed.
    if (task->contains("xml")) {
        xml = (*task)["xml"].get<std::string>();
    } else {
        xml = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<Tasks>\r\n<!-- " + path +
              " -->\r\n<Task version=\"1.2\" "
              "xmlns=\"http://schemas.microsoft.com/windows/2004/02/mit/task\">\r\n"
              "  <RegistrationInfo>\r\n    <Author>DESKTOP-KARV\\user</Author>\r\n"
              "    <URI>" +
              path + "</URI>\r\n  </RegistrationInfo>\r\n  <Triggers>\r\n" +
              trigger_xml(task->value("kind", ""), task->value("start", "")) +
              "  </Triggers>\r\n  <Actions Context=\"Author\">\r\n    <Exec>\r\n"
              "      <Command>wsl.exe</Command>\r\n    </Exec>\r\n  </Actions>\r\n</Task>\r\n"
              "</Tasks>\r\n";
    }
    // The bytes FF FE announce little-endian UTF-16, in which "<" is 3C 00. Without the switch the
    // text goes out in its stored bytes, although the built document's declaration names UTF-16
    // either way.
    if (switch_on("schtasks-xml-utf16"))
        write_out("\xFF\xFE" + utf16le(xml));
    else
        write_out(xml);
    return 0;
}

// Verbs and option names match in any case, but only create accepts its options in any order. The
// other forms need the exact count and positions, and whatever fits none of them ends in
// unexpected().
int run(const ToolArgs& a) {
    if (a.empty())
        return unexpected("schtasks.exe", a);
    std::string verb = upper(a[0]);
    if (verb == "/CREATE")
        return create(a);
    if (verb == "/RUN" && a.size() == 3 && upper(a[1]) == "/TN")
        return run_now(a[2]);
    if (verb == "/DELETE" && a.size() == 4 && upper(a[1]) == "/TN" && upper(a[3]) == "/F")
        return remove(a[2]);
    if (verb == "/QUERY" && a.size() == 4 && upper(a[1]) == "/FO" && upper(a[2]) == "CSV" &&
        upper(a[3]) == "/V")
        return query_csv();
    if (verb == "/QUERY" && a.size() == 5 && upper(a[1]) == "/TN" && upper(a[3]) == "/XML" &&
        upper(a[4]) == "ONE")
        return query_xml(a[2]);
    return unexpected("schtasks.exe", a);
}

FAKE_TOOL("schtasks.exe", run);

} // namespace
} // namespace fake
