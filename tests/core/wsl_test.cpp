/*
 * Checks the layer that runs wsl.exe and interprets what it prints, together with the rules for
 * the data folder. Questions about distributions go through run_wsl with an environment that asks
 * for UTF-8, and the output goes to name_lines for the quiet lists or to parse_list_verbose for
 * the table. A simulated wsl.exe answers from distros.json in the FakeHost and records its calls,
 * so tests can check both the answers and the commands. A recurring rule is that a failing WSL
 * must give an error and must not look like an empty machine.
 */
#include "core/wsl/wsl.hpp"
#include "fakehost/wsl.hpp"
#include "support/fake_host.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace karv {
namespace {

namespace fs = std::filesystem;

const std::string not_installed = "wsl.exe not found — is WSL installed?";

// Path of a helper program; run with "env NAME" it prints that variable as the child process sees
// it.
std::string probe() {
    return std::string(KARV_FAKEBIN_DIR) + "/probe.exe";
}

// Registers distributions with the simulated wsl.exe: (name, state, default).
void register_distros(const test::FakeHost& host,
                      std::initializer_list<std::tuple<std::string, std::string, bool>> distros) {
    // Created as an array explicitly, because a default json value is null and an empty list would
    // be written as "null".
    nlohmann::json list = nlohmann::json::array();
    for (const auto& [name, state, is_default] : distros)
        list.push_back(
            {{"name", name}, {"state", state}, {"version", 2}, {"is_default", is_default}});
    test::write_file(host.state / "distros.json", list.dump());
}

TEST(WslEnvironment, ExactlyOneWslUtf8SetToOne) {
    test::FakeHost host;
    // Two spellings of the same variable are set beforehand, and neither may reach the child with
    // its old value. The new entry is expected at the end of the list.
    host.set_env("WSL_UTF8", "0");
    host.set_env("wsl_utf8", "x");
    auto env = wsl_environment();
    ASSERT_FALSE(env.empty());
    EXPECT_EQ(env.back(), (std::pair<std::string, std::string>("WSL_UTF8", "1")));
    // The rest of the environment has to be passed on too; PATH stands for it here.
    EXPECT_EQ(
        std::count_if(env.begin(), env.end(), [](const auto& p) { return p.first == "PATH"; }), 1);

    // What a captured child and a child on the shared console see.
    auto captured = run_captured({probe(), "env", "WSL_UTF8"}, wsl_environment());
    ASSERT_TRUE(captured.ok()) << captured.error().text();
    EXPECT_EQ(captured->stdout_text, "WSL_UTF8=1\n");
    // A child on the shared console writes straight to this process's standard output, so the
    // capture has to surround the call.
    testing::internal::CaptureStdout();
    auto shared = run_on_console({probe(), "env", "WSL_UTF8"}, wsl_environment());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "WSL_UTF8=1\n");
    EXPECT_EQ(shared.exit_code, std::optional<std::int32_t>(0));
}

TEST(WslQueries, NamesMatchExactly) {
    test::FakeHost host;
    register_distros(host, {{"Ubuntu", "Running", true}, {"Debian", "Stopped", false}});
    EXPECT_EQ(is_registered("Ubuntu").value(), true);
    EXPECT_EQ(is_registered("Debian").value(), true);
    EXPECT_EQ(is_registered("ubuntu").value(), false);
    // Names are compared without trimming the question, so a trailing blank makes a different
    // name.
    EXPECT_EQ(is_registered("Ubuntu ").value(), false);
    EXPECT_EQ(is_running("Ubuntu").value(), true);
    EXPECT_EQ(is_running("Debian").value(), false);
    // Each question starts wsl.exe anew and nothing is remembered between calls, so an answer
    // reflects the present state. is_running needs only the --running list.
    EXPECT_EQ(host.calls_of("wsl.exe"), (std::vector<std::vector<std::string>>{
                                            {"wsl.exe", "--list", "--quiet"},
                                            {"wsl.exe", "--list", "--quiet"},
                                            {"wsl.exe", "--list", "--quiet"},
                                            {"wsl.exe", "--list", "--quiet"},
                                            {"wsl.exe", "--list", "--running", "--quiet"},
                                            {"wsl.exe", "--list", "--running", "--quiet"}}));
}

// Some wsl.exe versions write UTF-16 without a mark whatever WSL_UTF8 says.
TEST(WslQueries, Utf16OutputStillYieldsTheNames) {
    test::FakeHost host;
    register_distros(host, {{"Ubuntu", "Running", true}, {"Debian", "Stopped", false}});
    host.set_switch("wsl-utf16");
    EXPECT_EQ(is_registered("Debian").value(), true);
    EXPECT_EQ(is_running("Ubuntu").value(), true);
    auto rows = list_distributions();
    ASSERT_TRUE(rows.ok());
    // A row holds name, state, version as text, and whether it is the default.
    EXPECT_EQ(*rows, (std::vector<DistroRow>{{"Ubuntu", "Running", "2", true},
                                             {"Debian", "Stopped", "2", false}}));
}

TEST(WslQueries, NothingInstalledIsAnEmptyListNotAnError) {
    test::FakeHost host;
    auto rows = list_distributions();
    ASSERT_TRUE(rows.ok()) << rows.error().text();
    EXPECT_TRUE(rows->empty());
    // "Windows" is the first word of the message that wsl.exe prints on an empty machine, and it
    // must not be taken for a distribution's name.
    EXPECT_EQ(is_registered("Windows").value(), false);
    EXPECT_EQ(is_running("Ubuntu").value(), false);
}

// A broken WSL is not "nothing registered": a list that fails, dies or does not decode is
// WSL's error, for every question that depends on it.
TEST(WslQueries, AListThatFailsDiesOrDoesNotDecodeIsAnError) {
    // The value of a fault switch names the kind of fault and the argument it applies to. "fail
    // --list" hits each of the queries, while "fail --verbose" hits the table alone. Only the
    // start of the message is compared, since what follows, such as an exit code, may vary. EF BF
    // BD is the UTF-8 form of the replacement character, which stands for bytes that could not be
    // decoded.
    struct Case {
        std::string switch_name;
        std::string value;
        std::string message_start;
        bool quiet_answers = false; // the fault hits only the verbose list
    } cases[] = {
        {"wsl-broken", "",
         "wsl.exe --list failed — The Windows Subsystem for Linux is not installed."},
        {"fault-wsl.exe", "fail --list", "wsl.exe --list failed — simulated failure of wsl.exe"},
        {"fault-wsl.exe", "crash --list", "wsl.exe --list failed — exit code "},
        {"fault-wsl.exe", "garbage --list", "wsl.exe --list failed — dev \xEF\xBF\xBD"},
        // The quiet list still names dev, so the verbose list's failure is no empty machine.
        {"fault-wsl.exe", "fail --verbose", "wsl.exe --list failed — simulated failure of wsl.exe",
         true},
        {"fault-wsl.exe", "crash --verbose", "wsl.exe --list failed — exit code ", true},
        {"fault-wsl.exe", "garbage --verbose", "wsl.exe --list failed — dev \xEF\xBF\xBD", true},
    };
    for (const auto& c : cases) {
        // A new host per case, so that no switch carries over into the next one.
        test::FakeHost host;
        host.import_distribution("dev", true);
        host.set_switch(c.switch_name, c.value);
        auto check = [&](const Error& error, const char* what) {
            EXPECT_TRUE(error.text().starts_with(c.message_start))
                << c.value << " " << what << ": " << error.text();
        };
        // is_registered and is_running use the quiet lists, so they go on answering when only the
        // verbose list is broken.
        if (c.quiet_answers) {
            EXPECT_EQ(is_registered("dev").value(), true) << c.value;
            EXPECT_EQ(is_running("dev").value(), false) << c.value;
        } else {
            auto registered = is_registered("dev");
            ASSERT_FALSE(registered) << c.value;
            check(registered.error(), "is_registered");
            auto running = is_running("dev");
            ASSERT_FALSE(running) << c.value;
            check(running.error(), "is_running");
        }
        // The table is the one query that each fault in the list hits, so it must fail in both
        // branches.
        auto rows = list_distributions();
        ASSERT_FALSE(rows) << c.value;
        check(rows.error(), "list_distributions");
    }
}

// When wsl.exe cannot run at all, nothing may read as "not registered".
TEST(WslQueries, MissingWslExeIsAnError) {
    test::FakeHost host;
    fs::create_directories(host.root / "empty");
    // The only folder on the search path is empty, so wsl.exe cannot be found.
    host.set_env("PATH", (host.root / "empty").string());
    auto expect_missing = [](const Error& error) {
        EXPECT_EQ(error.kind(), Error::Kind::Message);
        EXPECT_EQ(error.text(), not_installed);
    };
    expect_missing(run_wsl({"--list", "--quiet"}).error());
    expect_missing(is_registered("Ubuntu").error());
    expect_missing(is_running("Ubuntu").error());
    expect_missing(list_distributions().error());
    expect_missing(terminate_distribution("Ubuntu").error());
    expect_missing(run_wsl_inherit({"--terminate", "Ubuntu"}).error());
    // The caller's own text, "failed", gives way to the message about the missing program: it is
    // meant for a command that ran and returned a non-zero code.
    expect_missing(run_wsl_checked({"--terminate", "Ubuntu"}, "failed").error());
}

TEST(WslTerminate, StopsARegisteredDistribution) {
    test::FakeHost host;
    register_distros(host, {{"Ubuntu", "Running", true}});
    testing::internal::CaptureStdout();
    auto status = terminate_distribution("Ubuntu");
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(status.ok()) << status.error().text();
    EXPECT_EQ(is_running("Ubuntu").value(), false);
    // Call 0 is the list query that checks the name first; call 1 is the actual stop.
    EXPECT_EQ(host.calls_of("wsl.exe")[1],
              (std::vector<std::string>{"wsl.exe", "--terminate", "Ubuntu"}));
}

TEST(WslTerminate, Failures) {
    test::FakeHost host;
    register_distros(host, {{"Ubuntu", "Running", true}});
    EXPECT_EQ(terminate_distribution("ubuntu").error().text(), "ubuntu: not registered");
    // The name differs in case, so it counts as unregistered and --terminate is not started.
    EXPECT_EQ(host.calls_of("wsl.exe").size(), 1u); // only the list query ran

    host.set_switch("wsl-terminate-fails");
    testing::internal::CaptureStderr();
    EXPECT_EQ(terminate_distribution("Ubuntu").error().text(), "Ubuntu: failed to terminate");
    // run_wsl_checked turns a non-zero exit code into the caller's message.
    EXPECT_EQ(run_wsl_checked({"--terminate", "Nope"}, "Nope: gone?").error().text(),
              "Nope: gone?");
    testing::internal::GetCapturedStderr();
}

TEST(WslParse, NameLines) {
    using namespace std::string_literals;
    // Stray NULs at the line ends, as UTF-16 decoded a byte off leaves them.
    auto text = "Ubuntu\r\n  Debian \r\n\r\n\0Alpine\0\r\n \0 \r\nlast"s;
    // NULs are trimmed from the ends of a line like blanks, and lines with nothing left are
    // dropped. The text needs the s suffix, because a string built from a plain literal would stop
    // at the first NUL.
    EXPECT_EQ(name_lines(text), (std::vector<std::string>{"Ubuntu", "Debian", "Alpine", "last"}));
    EXPECT_TRUE(name_lines("").empty());
}

TEST(WslParse, VerboseTable) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<DistroRow> rows;
    };
    // A row needs at least three fields, the third of them exactly 1 or 2, and a star in front
    // marks the default. This rule keeps prose out without knowing its language: in "Use 'wsl.exe
    // --list ..." the third field is "--list", so the line is no row. The first line is dropped
    // unread as the heading.
    const Case cases[] = {
        {"wsl.exe's own layout",
         "  NAME      STATE           VERSION\r\n"
         "* Ubuntu    Running         2\r\n"
         "  Debian    Stopped         1\r\n",
         {{"Ubuntu", "Running", "2", true}, {"Debian", "Stopped", "1", false}}},
        {"header in another language is skipped unread",
         "  NOM       ÉTAT            VERSION\r\n  Ubuntu    Arrêté          2\r\n",
         {{"Ubuntu", "Arrêté", "2", false}}},
        {"star directly before the name, extra fields ignored",
         "header\n*Ubuntu Running 2 extra\n",
         {{"Ubuntu", "Running", "2", true}}},
        {"version not exactly 1 or 2, or too few fields",
         "header\n  A Running WSL2\n  B Running 3\n  C Running\n  D Stopped 2\n",
         {{"D", "Stopped", "2", false}}},
        {"prose only",
         "Windows Subsystem for Linux has no installed distributions.\r\n"
         "Use 'wsl.exe --list --online' to list available distributions\r\n",
         {}},
        {"first line is never a row", "* Ubuntu Running 2\n", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_list_verbose(c.text), c.rows) << c.what;
}

TEST(WslList, ReadsTheSimulatedTool) {
    test::FakeHost host;
    register_distros(host,
                     {{"docker-desktop-data", "Stopped", false}, {"Ubuntu", "Running", true}});
    auto rows = list_distributions();
    ASSERT_TRUE(rows.ok()) << rows.error().text();
    // Rows keep the order in which the tool lists them, and docker-desktop-data is not filtered
    // out at this level.
    EXPECT_EQ(*rows, (std::vector<DistroRow>{{"docker-desktop-data", "Stopped", "2", false},
                                             {"Ubuntu", "Running", "2", true}}));
}

TEST(DataDir, BaseFolderRules) {
    test::FakeHost host;
    EXPECT_EQ(data_dir(), host.appdata / "karv");
    // An empty APPDATA counts as not set, so the profile folder is next; with that removed as
    // well, the current folder is the last resort.
    host.set_env("APPDATA", "");
    EXPECT_EQ(data_dir(), host.profile / "karv");
    host.set_env("USERPROFILE", std::nullopt);
    EXPECT_EQ(data_dir(), fs::path(".") / "karv");
}

TEST(DataDir, SubfolderIsCreatedOrFailsWithIo) {
    test::FakeHost host;
    auto cache = data_subdir({"cache"});
    ASSERT_TRUE(cache.ok()) << cache.error().text();
    EXPECT_EQ(*cache, host.appdata / "karv" / "cache");
    EXPECT_TRUE(fs::is_directory(*cache));
    // Asking again for an existing folder succeeds, so callers need not check first.
    EXPECT_TRUE(data_subdir({"cache"}).ok());

    // A plain file stands where a folder is needed, so "inner" cannot be created beneath it.
    test::write_file(host.data_dir() / "blocked", "a file");
    auto blocked = data_subdir({"blocked", "inner"});
    ASSERT_FALSE(blocked.ok());
    EXPECT_EQ(blocked.error().kind(), Error::Kind::Io);
}

TEST(DataDir, IsManaged) {
    test::FakeHost host;
    // The folder alone makes a distribution managed; no disk file inside it is required. A plain
    // file of that name does not count.
    fs::create_directories(host.data_dir() / "moved");
    test::write_file(host.data_dir() / "dev" / "ext4.vhdx", "disk");
    test::write_file(host.data_dir() / "plainfile", "not a folder");
    EXPECT_TRUE(is_managed("dev"));
    EXPECT_TRUE(is_managed("moved")); // its disk lives elsewhere now
    EXPECT_FALSE(is_managed("plainfile"));
    EXPECT_FALSE(is_managed("absent"));
    // The download cache's folder is never a distribution's.
    fs::create_directories(host.data_dir() / "cache");
    EXPECT_FALSE(is_managed("cache"));
    // The reserved name is matched in any letter case, because on Windows "Cache" and "cache" are
    // the same folder.
    EXPECT_FALSE(is_managed("Cache"));
    // A name that leads out of the data folder is not looked up there: "../karv" would be the
    // data folder itself.
    for (const char* name : {"../karv", "..", ".", "dev/..", "NUL"})
        EXPECT_FALSE(is_managed(name)) << name;
}

} // namespace
} // namespace karv
