#pragma once
// Running Windows programs hidden, with their output captured and decoded.

#include "core/error.hpp"
#include "core/platform/environment.hpp"
#include "core/platform/process.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace karv {

using platform::EnvList;

struct RunOutput {
    std::string stdout_text;
    std::string stderr_text;
    // The exit code as Windows reports it, its 32 bits read as a signed number.
    std::int32_t exit_code = 0;
};

using Args = std::vector<std::string>;

// A child prepared but not started: the program first, hidden, with `env` as its whole
// environment when given (nothing of the current environment is inherited then).
Result<platform::LaunchRequest> build_command(const Args& args, const std::optional<EnvList>& env);
Result<platform::LaunchRequest> build_command_args(const Args& args);

// Runs a program hidden with standard output and error captured and decoded; a non-zero exit
// code is a success. With a time-out the child is terminated when it runs longer and the
// result is a Process error "{program}: timed out after {seconds}s".
Result<RunOutput> run_captured(const Args& args, const std::optional<EnvList>& env = std::nullopt,
                               std::optional<std::chrono::milliseconds> timeout = std::nullopt);
Result<RunOutput> run_captured_args(const Args& args);

// How long a program that only reads something out (a list, a state, a probe) may take: 60 s.
std::chrono::milliseconds read_time_limit();
// "{program} did not answer within {seconds} s": the error of a read that ran out of `limit`.
std::string read_limit_text(std::string_view program, std::chrono::milliseconds limit);
// run_captured for a program that only reads: a child that has not ended after
// read_time_limit is terminated and the result is a Process error
// "{program} did not answer within 60 s". Programs that change something (imports, exports,
// moves, compaction) run without a limit: ending them halfway would do harm.
Result<RunOutput> run_reading(const Args& args, const std::optional<EnvList>& env = std::nullopt);
// run_reading with a limit of its own, for a read that first waits for something slow (a
// distribution's first boot): "{program} did not answer within {seconds} s" after `limit`.
Result<RunOutput> run_reading_within(std::chrono::milliseconds limit, const Args& args,
                                     const std::optional<EnvList>& env = std::nullopt);

// Test seam: while alive, read_time_limit() is `limit`, for tests that run a hanging program in
// this process. The product never changes it.
class ScopedReadTimeLimit {
  public:
    explicit ScopedReadTimeLimit(std::chrono::milliseconds limit);
    ~ScopedReadTimeLimit();
    ScopedReadTimeLimit(const ScopedReadTimeLimit&) = delete;
    ScopedReadTimeLimit& operator=(const ScopedReadTimeLimit&) = delete;

  private:
    std::chrono::milliseconds previous_;
};
// Test seam: while alive, every read with a time limit, on any thread, is noted with the
// program's arguments and the limit it got, so a test can pin a limit without waiting it out.
// The product never creates one.
class ScopedReadLimitLog {
  public:
    struct Read {
        Args args;
        std::chrono::milliseconds limit;
    };
    ScopedReadLimitLog();
    ~ScopedReadLimitLog();
    ScopedReadLimitLog(const ScopedReadLimitLog&) = delete;
    ScopedReadLimitLog& operator=(const ScopedReadLimitLog&) = delete;
    std::vector<Read> reads() const;
};
// The full path where the program lookup finds the program (see platform::find_program), for a
// program that another one starts by name: cmd.exe, a terminal and ShellExecuteExW look for a
// bare name in the current folder first, where a program of that name left in the folder the
// user started karv from would run instead. Process "{} not found" when it is nowhere the lookup
// searches (Windows' own programs only where Windows keeps them).
Result<std::string> program_path(const std::string& program);
// Starts a program hidden, its standard streams the null device, and does not wait for it.
Status spawn_detached(const Args& args);
Status spawn_detached_args(const Args& args);

// Reads a pipe until end of file; a read error ends the reading and keeps what was read.
// The pipe is closed afterwards.
std::string read_pipe_to_end(std::optional<platform::PipeReader> pipe);

// Runs a program on the program's own console (stdin, stdout and stderr shared, no hidden
// window) with the current environment plus `env_overrides`, and waits for its exit code.
// The error is the platform's start failure: `not_found` tells the kind.
struct InheritFailure {
    bool not_found = false;
    std::string text;
};
struct InheritResult {
    std::optional<std::int32_t> exit_code;
    InheritFailure failure;
};
InheritResult run_on_console(const Args& args, const EnvList& env_overrides);

} // namespace karv
