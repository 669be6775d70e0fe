#include "core/platform/command_line.hpp"
#include "core/platform/program_lookup.hpp"
#include "core/process/failure_text.hpp"
#include "core/process/runner.hpp"
#include "support/fake_host.hpp"
#include "support/process_end.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace karv {
namespace {

namespace fs = std::filesystem;

Args probe(std::initializer_list<std::string> args) {
    Args argv{std::string(KARV_FAKEBIN_DIR) + "/probe.exe"};
    argv.insert(argv.end(), args);
    return argv;
}

TEST(Runner, EmptyArgumentListIsNoProgram) {
    auto result = run_captured({});
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind(), Error::Kind::Process);
    EXPECT_EQ(result.error().text(), "no program to run");
    EXPECT_EQ(spawn_detached({}).error().text(), "no program to run");
}

TEST(Runner, MissingProgramIsNamedAsGiven) {
    test::FakeHost host;
    for (const auto& name :
         {std::string("karv-no-such-tool"), (host.root / "bin" / "nothing.exe").string()}) {
        auto result = run_captured({name, "x"});
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().kind(), Error::Kind::Process);
        EXPECT_EQ(result.error().text(), name + " not found");
        EXPECT_EQ(spawn_detached({name}).error().text(), name + " not found");
    }
}

TEST(Runner, BareNameIsFoundOnPathWithExeAppended) {
    test::FakeHost host;
    auto result = run_captured({"probe", "argv", "a b", ""});
    ASSERT_TRUE(result.ok()) << result.error().text();
    EXPECT_EQ(result->stdout_text, "a b\n\n");
    EXPECT_EQ(result->exit_code, 0);
}

TEST(Runner, ExitCodesAreSignedAndNotErrors) {
    test::FakeHost host;
    struct Case {
        std::string code;
        std::int32_t expected;
    };
    for (const auto& c : {Case{"0", 0}, Case{"3", 3}, Case{"-1", -1}, Case{"-5", -5}}) {
        auto result = run_captured(probe({"exit", c.code}));
        ASSERT_TRUE(result.ok()) << result.error().text();
        EXPECT_EQ(result->exit_code, c.expected) << c.code;
        EXPECT_EQ(result->stdout_text, "");
        EXPECT_EQ(result->stderr_text, "");
    }
    auto three = run_captured(probe({"exit", "3"}));
    EXPECT_EQ(error_head(*three), "exit code 3");
    auto negative = run_captured(probe({"exit", "-1"}));
    EXPECT_EQ(error_head(*negative), "exit code -1");
}

TEST(Runner, OutputOfBothStreamsIsDecoded) {
    test::FakeHost host;
    // "héllo" in UTF-16LE without a mark on standard output, UTF-8 on standard error.
    auto result = run_captured(probe({"print-bytes", "6800e9006c006c006f00", "c3a96e"}));
    ASSERT_TRUE(result.ok()) << result.error().text();
    EXPECT_EQ(result->stdout_text, "h\xC3\xA9llo");
    EXPECT_EQ(result->stderr_text, "\xC3\xA9n");
}

TEST(Runner, BothPipesAreDrainedTogether) {
    test::FakeHost host;
    const std::size_t size = 1 << 20;
    auto result = run_captured(probe({"flood", std::to_string(size)}));
    ASSERT_TRUE(result.ok()) << result.error().text();
    ASSERT_EQ(result->stdout_text.size(), size);
    ASSERT_EQ(result->stderr_text.size(), size);
    EXPECT_EQ(result->stdout_text.substr(0, 3), "abc");
    EXPECT_EQ(result->stdout_text, result->stderr_text);
}

TEST(Runner, TimeOutTerminatesTheChild) {
    test::FakeHost host;
    auto pid_file = host.root / "sleeper.pid";
    auto result = run_captured(probe({"sleep", "60", pid_file.string()}), std::nullopt,
                               std::chrono::seconds(1));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind(), Error::Kind::Process);
    EXPECT_EQ(result.error().text(), probe({}).front() + ": timed out after 1s");
    // The child has been terminated and waited for before the error came back.
    auto pid = test::read_file(pid_file);
    ASSERT_FALSE(pid.empty());
    EXPECT_FALSE(fs::exists("/proc/" + pid));
}

TEST(Runner, TimeOutLeavesAFastChildAlone) {
    test::FakeHost host;
    auto result =
        run_captured(probe({"print-bytes", "6f6b"}), std::nullopt, std::chrono::seconds(30));
    ASSERT_TRUE(result.ok()) << result.error().text();
    EXPECT_EQ(result->stdout_text, "ok");
}

// A bounded wait gives nothing while the child runs and its code as soon as it ends: a child
// that exits at once is seen long before a one-minute limit (the test would take that minute
// otherwise).
TEST(Runner, ABoundedWaitEndsWithTheChild) {
    test::FakeHost host;
    auto start = [](const Args& argv) {
        platform::LaunchRequest request;
        request.argv = argv;
        request.stdio = platform::StdioMode::Null;
        return platform::launch(request);
    };
    auto quick = start(probe({"exit", "3"}));
    ASSERT_TRUE(quick.child);
    auto code = quick.child->wait_for(std::chrono::minutes(1));
    ASSERT_TRUE(code.ok()) << code.error().text();
    EXPECT_EQ(*code, std::optional<std::int32_t>(3));

    auto slow = start(probe({"sleep", "60"}));
    ASSERT_TRUE(slow.child);
    struct Kill {
        platform::ChildProcess& child;
        ~Kill() {
            child.terminate();
            (void)child.wait();
        }
    } kill{*slow.child};
    auto running = slow.child->wait_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(running.ok()) << running.error().text();
    EXPECT_EQ(*running, std::nullopt);
    slow.child->terminate();
    auto killed = slow.child->wait_for(std::chrono::minutes(1));
    ASSERT_TRUE(killed.ok()) << killed.error().text();
    EXPECT_EQ(*killed, std::optional<std::int32_t>(-9));
}

// Ends, when the test ends however it ends, every process whose id a probe wrote into one of
// the files: each gets `grace_ms` to end by itself after `before` has run, then is killed.
class EndsProbes {
  public:
    explicit EndsProbes(int grace_ms, std::function<void()> before = {})
        : grace_ms_(grace_ms), before_(std::move(before)) {}
    EndsProbes(const EndsProbes&) = delete;
    EndsProbes& operator=(const EndsProbes&) = delete;
    ~EndsProbes() {
        if (before_)
            before_();
        for (const auto& file : pid_files_) {
            // A probe started just now may not have written its id yet.
            std::string pid;
            for (int i = 0; i < 250 && (pid = test::read_file(file)).empty(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (!pid.empty())
                test::end_process(std::stol(pid), grace_ms_);
        }
    }
    fs::path add(fs::path pid_file) {
        pid_files_.push_back(pid_file);
        return pid_file;
    }

  private:
    int grace_ms_;
    std::function<void()> before_;
    std::vector<fs::path> pid_files_;
};

// Children started by another thread while captured runs go on must not inherit those runs'
// pipes: a long-lived one would keep a pipe open, and its run would wait for it. The leak can
// only happen while a run is starting its child, so many runs race many starts here.
TEST(Runner, DetachedChildrenOfAnotherThreadDoNotHoldCapturedPipes) {
    test::FakeHost host;
    auto release = host.root / "release-sleepers";
    std::atomic<bool> running{true};
    // Releases the sleepers and sees them end before the host's folder goes.
    EndsProbes sleepers(2000, [&] {
        running = false;
        test::write_file(release, "");
    });
    std::vector<fs::path> pid_files;
    for (int i = 0; i < 40; ++i)
        pid_files.push_back(host.root / ("sleeper-" + std::to_string(i) + ".pid"));

    auto runs = std::async(std::launch::async, [&]() -> std::string {
        for (int i = 0; i < 60; ++i) {
            auto result = run_captured(probe({"print-bytes", "6f6b"}));
            if (!result)
                return result.error().text();
            if (result->stdout_text != "ok")
                return "unexpected output " + result->stdout_text;
        }
        return "";
    });
    std::atomic<int> started{0};
    auto spawns = std::async(std::launch::async, [&]() -> std::string {
        for (const auto& pid_file : pid_files) {
            if (!running)
                break;
            auto spawned =
                spawn_detached(probe({"wait-file", release.string(), pid_file.string()}));
            if (!spawned)
                return spawned.error().text();
            ++started;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return "";
    });

    // The sleepers live on until released; the runs must not wait for them.
    bool finished = runs.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    running = false;
    EXPECT_TRUE(finished) << "a captured run waited for a child of another thread";
    EXPECT_EQ(runs.get(), "");
    EXPECT_EQ(spawns.get(), "");
    for (int i = 0; i < started; ++i)
        sleepers.add(pid_files[static_cast<std::size_t>(i)]);
}

// Runs `argv` captured on a thread of its own and waits at most `limit` for it: none when the
// run has not returned by then, so that a run a held pipe keeps waiting fails the test instead of
// hanging it (the thread ends with the run once the holder is ended).
std::optional<Result<RunOutput>> run_within(Args argv, std::chrono::seconds limit) {
    auto done = std::make_shared<std::promise<Result<RunOutput>>>();
    auto result = done->get_future();
    std::thread([argv = std::move(argv), done] { done->set_value(run_captured(argv)); }).detach();
    if (result.wait_for(limit) != std::future_status::ready)
        return std::nullopt;
    return result.get();
}

// A helper the child leaves running holds an output pipe open (Wine's on-demand processes do
// the same): once the child has ended and the pipe is quiet, its output is complete, whichever
// pipe the helper holds and whichever the output went to.
TEST(Runner, AGrandchildHoldingAPipeDoesNotHoldTheRun) {
    struct Case {
        const char* script; // run by sh: $0 is the probe, $1 the grandchild's pid file
        const char* out;
        const char* err;
    };
    const Case cases[] = {
        // Both pipes held; the child writes to one of them.
        {"\"$0\" sleep 600 \"$1\" & echo from the child", "from the child\n", ""},
        {"\"$0\" sleep 600 \"$1\" & echo from the child >&2", "", "from the child\n"},
        // Standard error alone held, with nothing written to it.
        {"\"$0\" sleep 600 \"$1\" >/dev/null & echo from the child", "from the child\n", ""},
        // Standard error alone held, by a grandchild that writes there only after the child has
        // ended (and been waited for); the child runs longer than a quiet spell, which counts
        // from its end.
        {"(while kill -0 $$ 2>/dev/null; do sleep 0.05; done; echo from the grandchild >&2;"
         " exec \"$0\" sleep 600 \"$1\") >/dev/null & sleep 3",
         "", "from the grandchild\n"},
        // Standard output alone held.
        {"\"$0\" sleep 600 \"$1\" 2>/dev/null & echo from the child >&2", "", "from the child\n"},
    };
    test::FakeHost host;
    // A job started with "&" by a shell without job control ignores SIGINT: it is killed.
    EndsProbes grandchildren(0);
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        auto pidfile =
            grandchildren.add(host.root / ("grandchild-" + std::to_string(++row) + ".pid"));
        auto result = run_within({"/bin/sh", "-c", c.script, probe({})[0], pidfile.string()},
                                 std::chrono::seconds(60));
        ASSERT_TRUE(result) << "the run waited for the grandchild";
        ASSERT_TRUE(result->ok()) << result->error().text();
        EXPECT_EQ((*result)->exit_code, 0);
        EXPECT_EQ((*result)->stdout_text, c.out);
        EXPECT_EQ((*result)->stderr_text, c.err);
        for (int i = 0; i < 200 && test::read_file(pidfile).empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        auto pid = test::read_file(pidfile);
        ASSERT_FALSE(pid.empty());
        EXPECT_TRUE(test::process_running(std::stol(pid)));
    }
}

TEST(Runner, GivenEnvironmentIsTheWholeEnvironment) {
    test::FakeHost host;
    EnvList env{{"KARV_FAKE_STATE", host.state.string()}, {"ONLY_ME", "1"}};
    auto only = run_captured(probe({"env", "ONLY_ME"}), env);
    ASSERT_TRUE(only.ok()) << only.error().text();
    EXPECT_EQ(only->stdout_text, "ONLY_ME=1\n");
    auto path = run_captured(probe({"env", "USERPROFILE"}), env);
    ASSERT_TRUE(path.ok()) << path.error().text();
    EXPECT_EQ(path->stdout_text, "");
    // Without a list the child inherits the current environment.
    auto inherited = run_captured(probe({"env", "USERPROFILE"}));
    ASSERT_TRUE(inherited.ok());
    EXPECT_EQ(inherited->stdout_text, "USERPROFILE=" + host.profile.string() + "\n");
}

TEST(ProgramLookup, SearchOrderAndExeSuffix) {
    test::FakeHost host;
    auto first = host.root / "first";
    auto second = host.root / "second";
    test::write_file(first / "tool.exe", "");
    test::write_file(second / "tool.exe", "");
    test::write_file(second / "only-here.exe", "");
    test::write_file(second / "script.cmd", "");
    host.set_env("PATH", ":" + second.string() + "::");

    // The PATH of the given list comes before the current one; empty entries are skipped.
    EnvList env{{"PATH", "::" + first.string() + ":"}};
    EXPECT_EQ(platform::find_program("tool", env), first / "tool.exe");
    EXPECT_EQ(platform::find_program("tool", std::nullopt), second / "tool.exe");
    EXPECT_EQ(platform::find_program("only-here", env), second / "only-here.exe");
    EXPECT_EQ(platform::find_program("script.cmd", env), second / "script.cmd");
    EXPECT_EQ(platform::find_program("script", env), std::nullopt);
    EXPECT_EQ(platform::find_program("absent", env), std::nullopt);

    // A name with a folder is used as given, with ".exe" when that file exists.
    EXPECT_EQ(platform::find_program((first / "tool").string(), std::nullopt), first / "tool.exe");
    EXPECT_EQ(platform::find_program((first / "other").string(), std::nullopt), first / "other");
}

// Only PATH's absolute folders are searched: a relative entry would be a folder of whatever the
// current folder is, and neither that folder nor the running program's own is searched. The
// programs' own folder here is the tests' build folder, where a program is put for the run.
TEST(ProgramLookup, NoRelativeEntryNorTheCurrentOrOwnFolder) {
    test::FakeHost host;
    auto work = host.root / "work";
    auto installed = host.root / "installed";
    auto own = platform::lookup::executable_dir();
    ASSERT_TRUE(own.has_value());
    for (const auto& folder : {work, work / "bin", *own})
        test::write_file(folder / "karv-lookup-planted.exe", "");
    test::write_file(installed / "karv-lookup-installed.exe", "");
    const auto started_in = fs::current_path();
    fs::current_path(work);
    struct Case {
        std::string path;
        std::optional<fs::path> found;
    };
    const Case cases[] = {
        {".", std::nullopt},
        {"./", std::nullopt},
        {"bin", std::nullopt},
        {"\"bin\"", std::nullopt},
        {"./bin:" + installed.string(), std::nullopt},
        {"", std::nullopt},
        // cmd takes the double quotes around an entry off.
        {"\"" + work.string() + "\"", work / "karv-lookup-planted.exe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        host.set_env("PATH", c.path);
        EXPECT_EQ(platform::find_program("karv-lookup-planted", std::nullopt), c.found);
        EnvList env{{"PATH", c.path}};
        EXPECT_EQ(platform::find_program("karv-lookup-planted", env), c.found);
    }
    host.set_env("PATH", ".:bin:" + installed.string());
    EXPECT_EQ(platform::find_program("karv-lookup-installed", std::nullopt),
              installed / "karv-lookup-installed.exe");
    fs::current_path(started_in);
    fs::remove(*own / "karv-lookup-planted.exe");
}

// The command line a Windows child gets; its C runtime must split it back into the arguments.
TEST(WindowsCommandLine, QuotingTable) {
    struct Case {
        Args argv;
        std::string line;
    };
    const Case cases[] = {
        {{"wsl.exe"}, R"("wsl.exe")"},
        {{"C:\\Program Files\\x.exe", "a"}, R"("C:\Program Files\x.exe" a)"},
        {{"p", "", "two words", "tab\there"}, "\"p\" \"\" \"two words\" \"tab\there\""},
        {{"p", "say\"hi\""}, R"("p" say\"hi\")"},
        {{"p", "back\\slash", "trail\\"}, R"("p" back\slash trail\)"},
        {{"p", "trail blank\\"}, R"("p" "trail blank\\")"},
        {{"p", "two\\\\\"q"}, R"("p" two\\\\\"q)"},
        {{"p", "\\\\server\\share\\ x"}, R"("p" "\\server\share\ x")"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::windows_command_line(c.argv), c.line) << c.line;
}

} // namespace
} // namespace karv
