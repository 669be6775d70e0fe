#include "core/process/runner.hpp"

#include "core/process/decode.hpp"
#include "core/text/path_text.hpp"
#include "core/util/interrupt_cleanup.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace karv {

namespace {

using platform::ChildProcess;
using platform::StartFailure;
using platform::StdioMode;

Error start_error(const std::string& program, const StartFailure& failure) {
    if (failure.not_found)
        return Error::process(fmt::format("{} not found", program));
    return Error::process(fmt::format("{}: {}", program, failure.text));
}

// What a reader thread has read so far; shared, so that a reader nobody waits for any more can
// go on until its pipe closes.
struct ReaderState {
    std::mutex mutex;
    std::condition_variable changed;
    std::string bytes;
    bool done = false;
    std::chrono::steady_clock::time_point last_read = std::chrono::steady_clock::now();
};
using Reader = std::shared_ptr<ReaderState>;

// After the child has ended, its output is complete once the pipe has been quiet this long, even
// without end of file: a grandchild that inherited the pipe (a helper the child started, or
// one the system starts on its behalf, as Wine does) may hold it open for as long as it lives.
constexpr auto quiet_after_exit = std::chrono::seconds(2);

// A reader runs on a thread of its own that nobody has to join: after a time-out or a failed
// wait it is left to end when the child's end of its pipe closes.
Result<Reader> start_reader(platform::PipeReader pipe) {
    auto state = std::make_shared<ReaderState>();
    try {
        std::thread([pipe = std::move(pipe), state]() mutable {
            char buffer[8192];
            for (;;) {
                auto n = pipe.read(buffer, sizeof buffer);
                std::lock_guard lock(state->mutex);
                if (!n || *n == 0)
                    break;
                state->bytes.append(buffer, *n);
                state->last_read = std::chrono::steady_clock::now();
            }
            pipe.close();
            std::lock_guard lock(state->mutex);
            state->done = true;
            state->changed.notify_all();
        }).detach();
    } catch (const std::exception& e) {
        return Error::process(
            fmt::format("cannot start a thread to read the output: {}", e.what()));
    }
    return state;
}

// The bytes of the reader of a child that ended at `ended`: everything up to end of file, or up
// to a quiet spell when something else still holds the pipe open. Both pipes count their quiet
// spell from the child's end, so two held pipes cost one spell, not two in turn.
std::string join_reader(const Reader& reader, std::chrono::steady_clock::time_point ended) {
    std::unique_lock lock(reader->mutex);
    for (;;) {
        if (reader->done)
            return std::move(reader->bytes);
        auto quiet_until = std::max(reader->last_read, ended) + quiet_after_exit;
        if (std::chrono::steady_clock::now() >= quiet_until)
            return reader->bytes;
        reader->changed.wait_until(lock, quiet_until);
    }
}

std::string seconds_text(std::chrono::milliseconds timeout) {
    return fmt::format("{:.0f}", std::chrono::duration<double>(timeout).count());
}

// Waits until the deadline, waking as soon as the child ends; a child still running then is
// terminated and the error is `timed_out`.
Result<std::int32_t> wait_with_timeout(ChildProcess& child, std::chrono::milliseconds timeout,
                                       const std::string& timed_out) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        auto ended = child.wait_for(std::max(left, std::chrono::milliseconds(0)));
        if (!ended)
            return std::move(ended).error();
        if (*ended)
            return **ended;
        if (Clock::now() >= deadline) {
            child.terminate();
            (void)child.wait();
            return Error::process(timed_out);
        }
    }
}

EnvList merged_environment(EnvList base, const EnvList& overrides) {
    for (const auto& [name, value] : overrides) {
        std::erase_if(base, [&](const auto& pair) {
            if (pair.first.size() != name.size())
                return false;
            for (std::size_t i = 0; i < name.size(); ++i) {
                auto a = static_cast<unsigned char>(pair.first[i]);
                auto b = static_cast<unsigned char>(name[i]);
                if ((a >= 'A' && a <= 'Z' ? a + 32 : a) != (b >= 'A' && b <= 'Z' ? b + 32 : b))
                    return false;
            }
            return true;
        });
    }
    for (const auto& pair : overrides)
        base.push_back(pair);
    return base;
}

} // namespace

Result<platform::LaunchRequest> build_command(const Args& args, const std::optional<EnvList>& env) {
    if (args.empty())
        return Error::process("no program to run");
    platform::LaunchRequest request;
    request.argv = args;
    request.env = env;
    request.hidden = true;
    return request;
}

Result<platform::LaunchRequest> build_command_args(const Args& args) {
    return build_command(args, std::nullopt);
}

std::string read_pipe_to_end(std::optional<platform::PipeReader> pipe) {
    std::string bytes;
    if (!pipe)
        return bytes;
    char buffer[65536];
    for (;;) {
        auto n = pipe->read(buffer, sizeof buffer);
        if (!n || *n == 0)
            break;
        bytes.append(buffer, *n);
    }
    pipe->close();
    return bytes;
}

Status spawn_detached(const Args& args) {
    auto command = build_command_args(args);
    if (!command)
        return std::move(command).error();
    command->stdio = StdioMode::Null;
    auto launched = platform::launch(*command);
    if (!launched.child)
        return start_error(args.front(), launched.failure);
    return success();
}

Status spawn_detached_args(const Args& args) {
    return spawn_detached(args);
}

namespace {

Result<RunOutput> run_captured_until(const Args& args, const std::optional<EnvList>& env,
                                     std::optional<std::chrono::milliseconds> timeout,
                                     const std::string& timed_out) {
    std::string program = args.empty() ? std::string() : args.front();
    auto command = build_command(args, env);
    if (!command)
        return std::move(command).error();
    command->stdio = StdioMode::Pipes;

    auto launched = platform::launch(*command);
    if (!launched.child)
        return start_error(program, launched.failure);
    ChildProcess& child = *launched.child;

    auto out_reader = start_reader(child.take_stdout());
    auto err_reader =
        out_reader ? start_reader(child.take_stderr()) : Result<Reader>(out_reader.error());
    if (!out_reader || !err_reader) {
        child.terminate();
        (void)child.wait();
        return out_reader ? std::move(err_reader).error() : std::move(out_reader).error();
    }

    // An interrupt of the program ends this child too: hidden, it would get no Ctrl+C itself.
    EndOnInterrupt end_on_interrupt([&child] { child.terminate(); });
    auto code = timeout ? wait_with_timeout(child, *timeout, timed_out) : child.wait();
    if (!code)
        return std::move(code).error();

    const auto ended = std::chrono::steady_clock::now();
    RunOutput output;
    output.stdout_text = decode(join_reader(*out_reader, ended));
    output.stderr_text = decode(join_reader(*err_reader, ended));
    output.exit_code = *code;
    return output;
}

} // namespace

Result<RunOutput> run_captured(const Args& args, const std::optional<EnvList>& env,
                               std::optional<std::chrono::milliseconds> timeout) {
    std::string program = args.empty() ? std::string() : args.front();
    std::string timed_out =
        timeout ? fmt::format("{}: timed out after {}s", program, seconds_text(*timeout)) : "";
    return run_captured_until(args, env, timeout, timed_out);
}

Result<RunOutput> run_captured_args(const Args& args) {
    return run_captured(args);
}

namespace {
std::atomic<std::chrono::milliseconds::rep> read_limit_ms{60'000};
} // namespace

std::chrono::milliseconds read_time_limit() {
    return std::chrono::milliseconds(read_limit_ms.load());
}

ScopedReadTimeLimit::ScopedReadTimeLimit(std::chrono::milliseconds limit)
    : previous_(read_time_limit()) {
    read_limit_ms.store(limit.count());
}

ScopedReadTimeLimit::~ScopedReadTimeLimit() {
    read_limit_ms.store(previous_.count());
}

namespace {
std::mutex read_log_mutex;
std::optional<std::vector<ScopedReadLimitLog::Read>> read_log;

void note_read(const Args& args, std::chrono::milliseconds limit) {
    std::lock_guard lock(read_log_mutex);
    if (read_log)
        read_log->push_back({args, limit});
}
} // namespace

ScopedReadLimitLog::ScopedReadLimitLog() {
    std::lock_guard lock(read_log_mutex);
    read_log.emplace();
}

ScopedReadLimitLog::~ScopedReadLimitLog() {
    std::lock_guard lock(read_log_mutex);
    read_log.reset();
}

std::vector<ScopedReadLimitLog::Read> ScopedReadLimitLog::reads() const {
    std::lock_guard lock(read_log_mutex);
    return read_log.value_or(std::vector<Read>{});
}

std::string read_limit_text(std::string_view program, std::chrono::milliseconds limit) {
    return fmt::format("{} did not answer within {} s", program, seconds_text(limit));
}

Result<RunOutput> run_reading(const Args& args, const std::optional<EnvList>& env) {
    return run_reading_within(read_time_limit(), args, env);
}

Result<RunOutput> run_reading_within(std::chrono::milliseconds limit, const Args& args,
                                     const std::optional<EnvList>& env) {
    note_read(args, limit);
    std::string program = args.empty() ? std::string() : args.front();
    return run_captured_until(args, env, limit, read_limit_text(program, limit));
}

InheritResult run_on_console(const Args& args, const EnvList& env_overrides) {
    InheritResult result;
    if (args.empty()) {
        result.failure.text = "no program to run";
        return result;
    }
    platform::LaunchRequest request;
    request.argv = args;
    request.env = merged_environment(platform::current_environment(), env_overrides);
    request.stdio = StdioMode::Inherit;
    request.hidden = false;
    auto launched = platform::launch(request);
    if (!launched.child) {
        result.failure = {launched.failure.not_found, launched.failure.text};
        return result;
    }
    auto code = launched.child->wait();
    if (!code) {
        result.failure.text = code.error().text();
        return result;
    }
    result.exit_code = *code;
    return result;
}

Result<std::string> program_path(const std::string& program) {
    auto found = platform::find_program(program, std::nullopt);
    if (!found)
        return Error::process(fmt::format("{} not found", program));
    return path_text(*found);
}

} // namespace karv
